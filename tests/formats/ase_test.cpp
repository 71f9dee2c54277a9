// Adobe Swatch Exchange: files written block by block as Adobe lays them out, one written by
// another program (the npm package ase-utils), the writer's exact bytes, round trips, and damaged
// and hostile files.
#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "formats/conversion.h"
#include "formats/depth.h"
#include "swatch_bytes.h"

namespace {

using formats::bytes_out;
using formats::colour;
using formats::format;
using namespace swatch;

// Block type codes. A block of any other type is skipped with a note, as type 0x0002 is below.
constexpr uint16_t colour_entry = 0x0001, group_start = 0xC001, group_end = 0xC002;

// A name as the file holds it: its length in UTF-16 units with the terminating 0, the units, 0.
bytes_out name16(std::u16string_view name) {
    // The length counts the 0 unit, so "Red" takes 2 + 3 x 2 + 2 = 10 bytes and an empty name
    // takes 4.
    return join({be16(uint16_t(name.size() + 1)), utf16(name), be16(0)});
}

// The block is its type, then the body's length without this 6-byte header, then the body. An
// entry for "Red" has a 28-byte body, so it takes 34 bytes.
bytes_out block(uint16_t type, const bytes_out& body) {
    return join({be16(type), be32(uint32_t(body.size())), body});
}

bytes_out entry_body(std::u16string_view name, std::string_view model,
                     std::initializer_list<float> values, uint16_t type = 2) {
    // The body holds the name, the four-byte model tag (RGB and LAB padded with a space), then one
    // float per component.
    bytes_out body = join({name16(name), text(model)});
    for (float v : values)
        body = join({body, be_float(v)});
    // The colour type comes last. It is 2 by default, and the reader accepts 0, 1 and 2 alike.
    return join({body, be16(type)});
}

bytes_out entry(std::u16string_view name, std::string_view model,
                std::initializer_list<float> values, uint16_t type = 2) {
    return block(colour_entry, entry_body(name, model, values, type));
}

// A group start holds only a name; end_group has an empty body.
bytes_out group(std::u16string_view name) {
    return block(group_start, name16(name));
}

const bytes_out end_group = block(group_end, {});

// The signature, version 1.0 as two 16-bit fields, then the declared block count. ase_counted lets
// that count differ from the blocks that follow.
bytes_out ase_counted(uint32_t count, std::initializer_list<bytes_out> blocks) {
    return join({text("ASEF"), be16(1), be16(0), be32(count), join(blocks)});
}

// The count is taken from the list, with the group markers counted as blocks.
bytes_out ase(std::initializer_list<bytes_out> blocks) {
    return ase_counted(uint32_t(blocks.size()), blocks);
}

// palette_name is what the reader takes from a group's name; it is empty where there is no group.
struct GoodCase {
    const char* name;
    bytes_out file;
    std::vector<colour> colours;
    std::vector<std::string> names;
    std::string palette_name;
    std::vector<std::string> notes; // words each note holds, one per note said
};

void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.name;
}

class AseReader : public testing::TestWithParam<GoodCase> {};

TEST_P(AseReader, ReadsColoursNamesAndNotes) {
    const GoodCase& c = GetParam();
    formats::palette p;
    std::string error;
    // A refusal ends the case and prints the reason.
    ASSERT_TRUE(formats::read_ase(c.file, p, error)) << error;
    EXPECT_EQ(p.bits, 8);
    EXPECT_EQ(p.colours, c.colours);
    EXPECT_EQ(p.found, c.colours.size());
    EXPECT_EQ(p.names, c.names);
    // A group's name, where there is one, becomes the palette name.
    EXPECT_EQ(p.name, c.palette_name);
    // The number of notes must match exactly; each note is matched by its expected words.
    ASSERT_EQ(p.notes.size(), c.notes.size()) << testing::PrintToString(p.notes);
    for (size_t i = 0; i < c.notes.size(); ++i)
        EXPECT_NE(p.notes[i].find(c.notes[i]), std::string::npos) << p.notes[i];
}

// Non-finite components, which the reader must refuse rather than convert.
const float nan = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// 0.5 x 255 = 127.5 becomes 128 and 0.25 x 255 = 63.75 becomes 64; 0.2, 0.4 and 0.6 give 51, 102
// and 153. Colour types 0, 1 and 2 read alike. A group start with an empty body is accepted and
// leaves no palette name. Out-of-range values are clamped: 1.5 to 255, -0.5 to 0, and Lab L 1.2 to
// 1, which is white. These are the 3 components the note counts. A name length of 0 with no units
// reads as an empty name, as length 1 with only the 0 does.
INSTANTIATE_TEST_SUITE_P(
    Files, AseReader,
    testing::Values(
        GoodCase{"RgbInAGroup",
                 ase({group(u"Warm"), entry(u"Red", "RGB ", {1, 0, 0}),
                      entry(u"Half", "RGB ", {0.5f, 0.25f, 0}), end_group}),
                 {{255, 0, 0}, {128, 64, 0}},
                 {"Red", "Half"},
                 "Warm",
                 {}},
        GoodCase{"RgbWithoutGroupEveryColourType",
                 ase({entry(u"Global", "RGB ", {0, 0, 1}, 0),
                      entry(u"Spot", "RGB ", {0.2f, 0.4f, 0.6f}, 1),
                      entry(u"Normal", "RGB ", {1, 1, 1}, 2)}),
                 {{0, 0, 255}, {51, 102, 153}, {255, 255, 255}},
                 {"Global", "Spot", "Normal"},
                 "",
                 {}},
        GoodCase{"Gray",
                 ase({entry(u"Black", "Gray", {0}), entry(u"Mid", "Gray", {0.5f}),
                      entry(u"White", "Gray", {1})}),
                 {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}},
                 {"Black", "Mid", "White"},
                 "",
                 {"converted to RGB: 3 Gray colours as (g, g, g) x 255"}},
        // R = 255 x (1 - C) x (1 - K): 63.75 -> 64, 127.5 -> 128, 31.875 -> 32.
        GoodCase{
            "CmykPlainFormula",
            ase({entry(u"Red", "CMYK", {0, 1, 1, 0}), entry(u"Dim", "CMYK", {0.5f, 0, 0, 0.5f}),
                 entry(u"Brown", "CMYK", {0.75f, 0.75f, 0.75f, 0.5f}),
                 entry(u"Black", "CMYK", {0, 0, 0, 1})}),
            {{255, 0, 0}, {64, 128, 128}, {32, 32, 32}, {0, 0, 0}},
            {"Red", "Dim", "Brown", "Black"},
            "",
            {"converted to RGB: 4 CMYK colours as 255 x (1 - C) x (1 - K), likewise M and Y"}},
        // L is stored as a share of 100. L* 50 is sRGB 119 grey; sRGB's red is D50 L*a*b*
        // (54.2917, 80.8125, 69.8851) after Bradford's adaptation.
        GoodCase{
            "LabD50",
            ase({entry(u"White", "LAB ", {1, 0, 0}), entry(u"Black", "LAB ", {0, 0, 0}),
                 entry(u"Grey", "LAB ", {0.5f, 0, 0}),
                 entry(u"Red", "LAB ", {0.542917f, 80.8125f, 69.8851f})}),
            {{255, 255, 255}, {0, 0, 0}, {119, 119, 119}, {255, 0, 0}},
            {"White", "Black", "Grey", "Red"},
            "",
            {"converted to RGB: 4 Lab colours as CIE Lab (D50) to XYZ, Bradford to D65, sRGB"}},
        GoodCase{"EveryModelInOneNote",
                 ase({entry(u"a", "RGB ", {0, 1, 0}), entry(u"b", "Gray", {0}),
                      entry(u"c", "CMYK", {0, 0, 0, 0}), entry(u"d", "LAB ", {1, 0, 0})}),
                 {{0, 255, 0}, {0, 0, 0}, {255, 255, 255}, {255, 255, 255}},
                 {"a", "b", "c", "d"},
                 "",
                 {"converted to RGB: 1 Gray colour as (g, g, g) x 255; 1 CMYK colour as 255 x (1 - "
                  "C) x (1 - K), likewise M and Y, without an ink profile; 1 Lab colour as CIE Lab "
                  "(D50)"}},
        GoodCase{"GroupsFlattenedInOrder",
                 ase({entry(u"first", "RGB ", {0, 0, 0}), group(u"A"),
                      entry(u"a1", "RGB ", {1, 0, 0}), end_group, group(u"B"),
                      entry(u"b1", "RGB ", {0, 1, 0}), entry(u"b2", "RGB ", {0, 0, 1}), end_group}),
                 {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                 {"first", "a1", "b1", "b2"},
                 "",
                 {"the file's 2 groups are read one after another"}},
        GoodCase{"GroupWithoutName",
                 ase({block(group_start, {}), entry(u"x", "RGB ", {0, 0, 0}), end_group}),
                 {{0, 0, 0}},
                 {"x"},
                 "",
                 {}},
        GoodCase{"NamesBeyondAscii",
                 ase({group(u"Caf\u00e9"), entry(u"\u00e9t\u00e9", "RGB ", {0, 0, 0}),
                      entry(u"\U0001F3A8 palette", "RGB ", {1, 1, 1}), end_group}),
                 {{0, 0, 0}, {255, 255, 255}},
                 {"\xC3\xA9t\xC3\xA9", "\xF0\x9F\x8E\xA8 palette"},
                 "Caf\xC3\xA9",
                 {}},
        // A lone high surrogate, a lone low one, and a high one with no unit after it.
        GoodCase{"UnpairedSurrogatesReplaced",
                 ase({entry(u"a\xD800"
                            u"b",
                            "RGB ", {0, 0, 0}),
                      entry(u"\xDC00", "RGB ", {0, 0, 0}), entry(u"c\xDBFF", "RGB ", {0, 0, 0})}),
                 {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                 {"a\xEF\xBF\xBD"
                  "b",
                  "\xEF\xBF\xBD", "c\xEF\xBF\xBD"},
                 "",
                 {"3 characters of the names are unpaired UTF-16 surrogates: shown as U+FFFD"}},
        GoodCase{"EmptyNamesWithAndWithoutTheZero",
                 ase({block(colour_entry, join({be16(0), text("RGB "), be_float(1), be_float(0),
                                                be_float(0), be16(2)})),
                      entry(u"", "RGB ", {0, 1, 0})}),
                 {{255, 0, 0}, {0, 255, 0}},
                 {"", ""},
                 "",
                 {}},
        GoodCase{"BytesAfterTheColourTypeLeftAlone",
                 ase({block(colour_entry, join({entry_body(u"x", "RGB ", {0, 0, 1}), text("pad")})),
                      entry(u"y", "RGB ", {1, 0, 0})}),
                 {{0, 0, 255}, {255, 0, 0}},
                 {"x", "y"},
                 "",
                 {}},
        GoodCase{"UnknownBlockSkipped",
                 ase({block(0x0002, text("whatever")), entry(u"x", "RGB ", {0, 0, 0})}),
                 {{0, 0, 0}},
                 {"x"},
                 "",
                 {"1 block of a type other than colour or group skipped"}},
        GoodCase{"ComponentsOutOfRangeClamped",
                 ase({entry(u"x", "RGB ", {1.5f, -0.5f, 0.5f}), entry(u"y", "LAB ", {1.2f, 0, 0})}),
                 {{255, 0, 128}, {255, 255, 255}},
                 {"x", "y"},
                 "",
                 {"converted to RGB: 1 Lab colour",
                  "3 components were outside its model's range: taken to the nearest end"}},
        // Written by the npm package ase-utils 0.1.1 (encode), from RGB, Gray, CMYK and LAB
        // colours: its model tags, block lengths and names as it writes them.
        GoodCase{"WrittenByAseUtils",
                 from_hex("41534546000100000000000600010000001c0004005200650064000052474220"
                          "3f800000000000000000000000000001000000260009005400650061006c0020"
                          "003500300025000052474220000000003f0000003f0000000001000100000026"
                          "000d004700720069007300200063006c006100690072002000e9000047726179"
                          "3f40000000020001000000220005004300790061006e0000434d594b3f800000"
                          "000000000000000000000000000000010000002a000900420072006f0077006e"
                          "0020d83cdfa80000434d594b3e4ccccd3f0000003f4ccccd3ecccccd00020001"
                          "000000260009004c006100620020006700720065007900004c4142203f000000"
                          "00000000000000000000"),
                 {{255, 0, 0},
                  {0, 128, 128},
                  {191, 191, 191},
                  {0, 255, 255},
                  {122, 76, 31},
                  {119, 119, 119}},
                 {"Red", "Teal 50%", "Gris clair \xC3\xA9", "Cyan", "Brown \xF0\x9F\x8E\xA8",
                  "Lab grey"},
                 "",
                 {"converted to RGB: 1 Gray colour as (g, g, g) x 255; 2 CMYK colours as 255 x (1 "
                  "- C) x (1 - K), likewise M and Y, without an ink profile; 1 Lab colour as"}}));

// More than 256 entries: the first 256 kept with their names, all counted.
TEST(AseReader, KeepsTheFirst256AndCountsAll) {
    // The header declares 300 blocks, matching the 300 entries appended below.
    bytes_out file = join({text("ASEF"), be16(1), be16(0), be32(300)});
    for (int i = 0; i < 300; ++i) {
        std::u16string name = u"c";
        for (char d : std::to_string(i))
            name += char16_t(d);
        // Each grey is i % 256 over 255, so entry 17 reads (17, 17, 17) and entry 255 reads white.
        // The entries from 256 on repeat the low greys.
        file = join({file, entry(name, "Gray", {float(i % 256) / 255.0f})});
    }
    formats::palette p;
    std::string error;
    ASSERT_TRUE(formats::read_ase(file, p, error)) << error;
    // 256 colours and names are kept, and 300 are counted.
    EXPECT_EQ(p.colours.size(), 256u);
    EXPECT_EQ(p.found, 300u);
    ASSERT_EQ(p.names.size(), 256u);
    EXPECT_EQ(p.names[255], "c255");
    EXPECT_EQ(p.colours[255], (colour{255, 255, 255}));
    EXPECT_EQ(p.colours[17], (colour{17, 17, 17}));
}

// A file that read_ase must refuse, and the words its reason must contain.
struct BadCase {
    const char* name;
    bytes_out file;
    const char* error; // words the reason holds
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class AseBad : public testing::TestWithParam<BadCase> {};

TEST_P(AseBad, RefusedWithItsReason) {
    const BadCase& c = GetParam();
    formats::palette p;
    // A preset colour shows that a refusal leaves the palette's colours as they were.
    p.colours = {{1, 2, 3}};
    std::string error;
    EXPECT_FALSE(formats::read_ase(c.file, p, error));
    // The match is on a substring, so each case pins only the telling part of the message.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(p.colours, (std::vector<colour>{{1, 2, 3}}));
}

// A 34-byte block made of 6 header bytes, a 10-byte name, a 4-byte model, three 4-byte floats and
// the 2-byte type. This is the 34 that CountSaysFewer reports.
const bytes_out red = entry(u"Red", "RGB ", {1, 0, 0});

// Blocks, groups and components are counted from 1 in the messages, colour entries from 0. The NaN
// in the second RGB slot is therefore component 2 of entry 0. The body in NameLengthHuge is 2 + 6
// + 2 = 10 bytes, the 10 its message quotes, and the body in NameOddByteCount is 2 + 5 = 7. The
// two block-length cases leave 3 body bytes against declared lengths of 2147483647 and 4294967295.
// Model tags must match in case, so 'rgb ' is refused.
INSTANTIATE_TEST_SUITE_P(
    Files, AseBad,
    testing::Values(
        BadCase{"Empty", {}, "no 'ASEF' signature"},
        BadCase{"OtherSignature", join({text("ASEX"), be16(1), be16(0), be32(1), red}),
                "no 'ASEF' signature"},
        BadCase{"HeaderCut", join({text("ASEF"), be16(1)}), "ends inside its header"},
        BadCase{"Version2", join({text("ASEF"), be16(2), be16(0), be32(1), red}),
                "version is 2.0, not 1.0"},
        BadCase{"NoBlocks", ase({}), "holds no colours"},
        BadCase{"OnlyAGroup", ase({group(u"G"), end_group}), "holds no colours"},
        BadCase{"CountSaysMore", ase_counted(3, {red}), "says 3 blocks but ends after 1"},
        BadCase{"CountHugeFileTiny", ase_counted(0xFFFFFFFFu, {red}),
                "says 4294967295 blocks but ends after 1"},
        BadCase{"CountSaysFewer", ase_counted(1, {red, red}),
                "34 bytes follow the 1 blocks the file says it holds"},
        BadCase{"BlockHeaderCut", join({ase_counted(2, {red}), be16(1)}),
                "ends inside block 2's header"},
        BadCase{"BlockLengthBeyondFile",
                join({ase_counted(1, {}), be16(colour_entry), be32(0x7FFFFFFF), text("abc")}),
                "block 1's length (2147483647) reaches beyond the file"},
        BadCase{"BlockLengthHuge",
                join({ase_counted(1, {}), be16(colour_entry), be32(0xFFFFFFFF), text("abc")}),
                "block 1's length (4294967295) reaches beyond the file"},
        BadCase{"BlockTooShortForNameLength", ase({block(colour_entry, {0})}),
                "colour entry 0: the block ends inside its name's length"},
        BadCase{"NameLengthHuge",
                ase({block(colour_entry, join({be16(0xFFFF), utf16(u"Red"), be16(0)}))}),
                "colour entry 0: its name of 65535 UTF-16 units reaches beyond the block's 10 "
                "bytes"},
        // Three units need six bytes; the block leaves five for them: an odd byte count.
        BadCase{"NameOddByteCount",
                ase({block(colour_entry, join({be16(3), {0, 'a', 0, 'b', 0}}))}),
                "its name of 3 UTF-16 units reaches beyond the block's 7 bytes"},
        BadCase{"NameNotTerminated",
                ase({block(colour_entry, join({be16(2), utf16(u"ab"), text("RGB "), be_float(1),
                                               be_float(0), be_float(0), be16(2)}))}),
                "colour entry 0: its name does not end with a 0"},
        BadCase{"ModelMissing", ase({block(colour_entry, join({name16(u"Red"), text("RG")}))}),
                "colour entry 0 ('Red'): the block ends before its colour model"},
        BadCase{"UnknownModel", ase({entry(u"Hue", "HSB ", {0, 0, 0})}),
                "colour entry 0 ('Hue'): its colour model 'HSB ' is not RGB, Gray, CMYK or LAB"},
        BadCase{"ModelInOtherCase", ase({entry(u"x", "rgb ", {0, 0, 0})}),
                "its colour model 'rgb '"},
        BadCase{"ComponentsCut",
                ase({block(colour_entry,
                           join({name16(u"Red"), text("RGB "), be_float(1), be_float(0)}))}),
                "colour entry 0 ('Red'): the block ends inside its RGB components"},
        BadCase{"ColourTypeMissing",
                ase({block(colour_entry, join({name16(u"G"), text("Gray"), be_float(1)}))}),
                "the block ends inside its Gray components"},
        BadCase{"RgbNaN", ase({entry(u"Red", "RGB ", {1, nan, 0})}),
                "colour entry 0 ('Red'): its RGB component 2 is not a finite number"},
        BadCase{"CmykInfinity", ase({red, entry(u"Ink", "CMYK", {0, 0, 0, infinity})}),
                "colour entry 1 ('Ink'): its CMYK component 4 is not a finite number"},
        BadCase{"LabMinusInfinity", ase({entry(u"L", "LAB ", {-infinity, 0, 0})}),
                "its Lab component 1 is not a finite number"},
        BadCase{"GrayNaN", ase({entry(u"", "Gray", {nan})}),
                "colour entry 0: its Gray component 1 is not a finite number"},
        BadCase{"GroupNameBeyondBlock", ase({block(group_start, be16(10)), red}),
                "group 1: its name of 10 UTF-16 units reaches beyond the block's 2 bytes"}));

// A file with a group, every model and a non-ASCII name, cut at every length.
TEST(AseBad, EveryCutRefused) {
    // A group with a non-ASCII name, every model, and an emoji name needing a surrogate pair, so
    // the cuts land inside each kind of field.
    bytes_out file =
        ase({group(u"G\u00e9"), red, entry(u"\U0001F3A8", "CMYK", {0, 0.5f, 1, 0}),
             entry(u"g", "Gray", {0.5f}), entry(u"l", "LAB ", {0.5f, 10, -10}), end_group});
    formats::palette p;
    std::string error;
    // The whole file must read, so every refusal comes from the cut alone.
    ASSERT_TRUE(formats::read_ase(file, p, error)) << error;
    expect_every_cut_refused(format::ase, file);
}

// The same palette as for aco. Here the palette name is kept, as the group's name, and the unnamed
// second colour is written as Colour 1.
formats::palette two_colours() {
    formats::palette p;
    p.colours = {{255, 0, 7}, {10, 200, 3}};
    p.found = 2;
    p.names = {"Red"}; // the second has none
    p.name = "Two";
    return p;
}

TEST(AseWriter, WritesRgbEntriesOfTheNormalTypeInAGroup) {
    // The components are the 8-bit values over 255 as floats, such as 7 / 255 for the blue 7. They
    // sit in entries of type 2, wrapped in a group named Two.
    bytes_out expected =
        ase({group(u"Two"), entry(u"Red", "RGB ", {1, 0, 7 / 255.0f}, 2),
             entry(u"Colour 1", "RGB ", {10 / 255.0f, 200 / 255.0f, 3 / 255.0f}, 2), end_group});
    EXPECT_EQ(formats::write_ase(two_colours()), expected);
}

TEST(AseWriter, NoGroupWithoutAPaletteName) {
    // Without a palette name, no group is written.
    formats::palette p = two_colours();
    p.name.clear();
    p.names = {"", "Green"}; // an empty name is made up too
    // The empty first name becomes Colour 0, after its index.
    bytes_out expected = ase({entry(u"Colour 0", "RGB ", {1, 0, 7 / 255.0f}),
                              entry(u"Green", "RGB ", {10 / 255.0f, 200 / 255.0f, 3 / 255.0f})});
    EXPECT_EQ(formats::write_ase(p), expected);
}

// Names are UTF-8 in the palette: written as UTF-16 with surrogate pairs, bytes that are not
// UTF-8 as U+FFFD, a 0 left out (it would end the name).
TEST(AseWriter, NamesAsUtf16) {
    // Three names: well-formed UTF-8 with an emoji, a lone E9 byte that is not UTF-8, and an
    // embedded 0.
    formats::palette p;
    p.colours = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    p.names = {"Caf\xC3\xA9 \xF0\x9F\x8E\xA8", "caf\xE9", std::string("a\0b", 3)};
    bytes_out out = formats::write_ase(p);
    bytes_out first = name16(u"Caf\u00e9 \U0001F3A8");
    // The first name must appear in the written bytes exactly as name16 encodes it, length field
    // included.
    EXPECT_NE(std::search(out.begin(), out.end(), first.begin(), first.end()), out.end());
    formats::palette back;
    std::string error;
    ASSERT_TRUE(formats::read_ase(out, back, error)) << error;
    // The lone E9 byte comes back as U+FFFD, and the dropped 0 leaves ab.
    EXPECT_EQ(back.names,
              (std::vector<std::string>{"Caf\xC3\xA9 \xF0\x9F\x8E\xA8", "caf\xEF\xBF\xBD", "ab"}));
}

// Ill-formed UTF-8 of every kind becomes U+FFFD, one for each longest well-formed start.
TEST(AseWriter, IllFormedUtf8Replaced) {
    // Each case is one name, written and then read back; out is what the reading must give.
    struct Case {
        std::string in, out;
    };
    const std::string r = "\xEF\xBF\xBD";
    // C0 never starts a sequence, so C0 AF becomes two replacements. E0 80 AF and ED A0 80, the
    // latter an encoded surrogate, fail at their second byte, so all three bytes are replaced. F4
    // 90 80 80 lies above U+10FFFF, giving four replacements. A cut-off start such as E2 82 or F0
    // 9F 8E becomes one replacement, even between x and y. F4 8F BF BF, which is U+10FFFF itself,
    // is kept.
    for (const Case& c :
         {Case{"\xC0\xAF", r + r}, Case{"\xE0\x80\xAF", r + r + r}, Case{"\xED\xA0\x80", r + r + r},
          Case{"\xF4\x90\x80\x80", r + r + r + r}, Case{"\xE2\x82", r},
          Case{"x\xE2\x82y", "x" + r + "y"}, Case{"\xF0\x9F\x8E", r}, Case{"\xFF", r},
          Case{"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"}}) {
        formats::palette p;
        p.colours = {{0, 0, 0}};
        p.names = {c.in};
        formats::palette back;
        std::string error;
        // The replacements are checked after a full round trip through write_ase and read_ase.
        ASSERT_TRUE(formats::read_ase(formats::write_ase(p), back, error)) << error;
        EXPECT_EQ(back.names, std::vector<std::string>{c.out}) << testing::PrintToString(c.in);
    }
}

TEST(AseRoundTrip, WrittenThenReadIsTheSame) {
    // Sizes go up to 256, each tried with and without a palette name; the named version also
    // writes a group.
    for (size_t n : {1u, 2u, 16u, 255u, 256u}) {
        for (const char* palette_name : {"", "My \xC3\xA9 palette"}) {
            formats::palette p = fixtures::eight_bit(n);
            // Every third name gains an emoji, which needs a surrogate pair in the file.
            for (size_t i = 0; i < n; ++i)
                p.names.push_back("n" + std::to_string(i) + (i % 3 ? "" : " \xF0\x9F\x8E\xA8"));
            p.name = palette_name;
            formats::palette back;
            std::string error;
            ASSERT_TRUE(formats::read_ase(formats::write_ase(p), back, error)) << n << error;
            EXPECT_EQ(back.colours, p.colours) << n;
            EXPECT_EQ(back.names, p.names) << n;
            EXPECT_EQ(back.name, p.name) << n;
            EXPECT_EQ(back.found, n);
            // front() is evaluated only when the check fails, that is, only when notes is not
            // empty.
            EXPECT_TRUE(back.notes.empty()) << back.notes.front();
        }
    }
}

// Every 8-bit value survives the float: v / 255 as a float read back is v.
TEST(AseRoundTrip, EveryComponentValue) {
    formats::palette p;
    // Blue is v x 7 taken modulo 256 by the cast; because 7 is odd, it too takes every value.
    for (int v = 0; v < 256; ++v)
        p.colours.push_back({uint8_t(v), uint8_t(255 - v), uint8_t(v * 7)});
    formats::palette back;
    std::string error;
    ASSERT_TRUE(formats::read_ase(formats::write_ase(p), back, error)) << error;
    EXPECT_EQ(back.colours, p.colours);
}

// The viewer's 6-bit file through ase and back, under both depth rules, is the same file.
TEST(AseRoundTrip, SixBitPaletteThroughAseAndBack) {
    // Under both depth rules, the palette name Levels must survive as the group's name.
    for (formats::depth_rule rule : {formats::depth_rule::shift, formats::depth_rule::scale}) {
        formats::bytes_out vga = formats::write_vga(fixtures::six_bit_levels());
        formats::palette six, eight;
        std::string error;
        ASSERT_TRUE(formats::read_vga(vga, six, error)) << error;
        // The palette goes up to 8 bits in ase with the name Levels, losing nothing.
        formats::conversion there = formats::convert_palette(six, format::ase, rule, "Levels");
        EXPECT_TRUE(there.losses.empty());
        ASSERT_TRUE(formats::read_ase(there.bytes, eight, error)) << error;
        EXPECT_EQ(eight.name, "Levels");
        // Going back down to 6 bits must give the original VGA bytes.
        formats::conversion back = formats::convert_palette(eight, format::vga, rule, "");
        EXPECT_TRUE(back.losses.empty()) << back.losses.front();
        EXPECT_EQ(back.bytes, vga);
    }
}

TEST(AseDetect, SwatchFileIsAse) {
    // Detection goes by content: with no name, or names ending in .ase, .aco or .pal, the result
    // is always ase.
    for (const char* name : {"", "swatches.ase", "swatches.aco", "x.pal"}) {
        std::string note;
        EXPECT_EQ(formats::detect_format(formats::write_ase(two_colours()), name, note),
                  format::ase)
            << name;
        // A recognised ase file leaves no note.
        EXPECT_TRUE(note.empty());
    }
}

} // namespace
