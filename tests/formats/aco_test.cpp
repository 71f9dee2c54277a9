// Photoshop Color Swatch: files written section by section as Adobe's description lays them out,
// every colour space read, the writer's exact bytes, round trips, and damaged and hostile files.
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

// Colour space codes for the first field of each entry. These five are the only ones the reader
// accepts; any other code, such as the 3, 9 and 10 used below, is refused with its entry's number.
constexpr uint16_t rgb = 0, hsb = 1, cmyk = 2, lab = 7, grey = 8;

// A colour: its space and four values (a and b of Lab are signed).
bytes_out swatch_colour(uint16_t space, int a, int b = 0, int c = 0, int d = 0) {
    // Each colour is ten bytes: the space, then four 16-bit fields. Casting to uint16_t keeps a
    // negative Lab a or b as its two's complement, so -7929 is stored as 57607. Fields left out
    // stay 0.
    return join(
        {be16(space), be16(uint16_t(a)), be16(uint16_t(b)), be16(uint16_t(c)), be16(uint16_t(d))});
}

// A version 2 colour: the colour, then its name's length in UTF-16 units with the 0, the name.
bytes_out named(const bytes_out& colour, std::u16string_view name) {
    // The length counts the terminating 0 unit. "Red" is therefore stored as 4 followed by four
    // units, and an empty name as 1 followed by the 0 alone.
    return join({colour, be32(uint32_t(name.size() + 1)), utf16(name), be16(0)});
}

// The count is passed apart from the colours so that refused files can declare more colours than
// they hold.
bytes_out section(uint16_t version, uint16_t count, std::initializer_list<bytes_out> colours) {
    return join({be16(version), be16(count), join(colours)});
}

// The count is taken from the list, so this section always agrees with itself.
bytes_out v1(std::initializer_list<bytes_out> colours) {
    return section(1, uint16_t(colours.size()), colours);
}

// Works as v1 does, for a version 2 section whose colours must already carry their names through
// named.
bytes_out v2(std::initializer_list<bytes_out> colours) {
    return section(2, uint16_t(colours.size()), colours);
}

// Holds one readable file and everything read_aco must make of it. The names stay empty where the
// file has no version 2 section.
struct GoodCase {
    const char* name;
    bytes_out file;
    std::vector<colour> colours;
    std::vector<std::string> names;
    std::vector<std::string> notes; // words each note holds, one per note said
};

// When gtest prints the parameter, only the case's name is shown, not the file's bytes.
void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.name;
}

class AcoReader : public testing::TestWithParam<GoodCase> {};

TEST_P(AcoReader, ReadsColoursNamesAndNotes) {
    const GoodCase& c = GetParam();
    formats::palette p;
    std::string error;
    // ASSERT ends the case on a refusal and prints the reader's reason.
    ASSERT_TRUE(formats::read_aco(c.file, p, error)) << error;
    // Every file here is read as 8 bits, whatever 16-bit values it held.
    EXPECT_EQ(p.bits, 8);
    EXPECT_EQ(p.colours, c.colours);
    // Below 256 colours nothing is dropped, so found equals the number of colours kept.
    EXPECT_EQ(p.found, c.colours.size());
    EXPECT_EQ(p.names, c.names);
    // An aco file carries no palette name, so it stays empty.
    EXPECT_EQ(p.name, "");
    // The number of notes must match exactly. Each note then only has to contain its expected
    // words, in order.
    ASSERT_EQ(p.notes.size(), c.notes.size()) << testing::PrintToString(p.notes);
    for (size_t i = 0; i < c.notes.size(); ++i)
        EXPECT_NE(p.notes[i].find(c.notes[i]), std::string::npos) << p.notes[i];
}

// Values are the 8-bit ones times 257, so 128 x 257 = 32896 reads back exactly as 128.
const bytes_out red = swatch_colour(rgb, 65535, 0, 0);
const bytes_out teal = swatch_colour(rgb, 0, 128 * 257, 128 * 257);

INSTANTIATE_TEST_SUITE_P(
    Files, AcoReader,
    testing::Values(
        // value / 257 rounded: 128 is below a half of 257, 129 and 200 above (where value >> 8
        // would give 0); 65407 is 254.5, a half up. The fourth value is unused.
        GoodCase{"RgbVersion1Alone",
                 v1({red, teal, swatch_colour(rgb, 128, 129, 65407, 999),
                     swatch_colour(rgb, 200, 128, 200)}),
                 {{255, 0, 0}, {0, 128, 128}, {0, 1, 255}, {1, 0, 1}},
                 {},
                 {}},
        GoodCase{"BothSectionsTheNamesRead",
                 join({v1({red, teal}), v2({named(red, u"Red"), named(teal, u"Teal")})}),
                 {{255, 0, 0}, {0, 128, 128}},
                 {"Red", "Teal"},
                 {}},
        // The version 2 section holds the colours read, even where version 1 says otherwise.
        GoodCase{"Version2ColoursWin",
                 join({v1({red}), v2({named(teal, u"Teal")})}),
                 {{0, 128, 128}},
                 {"Teal"},
                 {}},
        GoodCase{"Version2Alone",
                 v2({named(red, u"Caf\u00e9 \U0001F3A8"), named(teal, u"")}),
                 {{255, 0, 0}, {0, 128, 128}},
                 {"Caf\xC3\xA9 \xF0\x9F\x8E\xA8", ""},
                 {}},
        GoodCase{"NameLengthZero", v2({join({red, be32(0)})}), {{255, 0, 0}}, {""}, {}},
        GoodCase{"UnpairedSurrogateReplaced",
                 v2({named(red, u"x\xDC01")}),
                 {{255, 0, 0}},
                 {"x\xEF\xBF\xBD"},
                 {"1 character of the names are unpaired UTF-16 surrogates"}},
        // Hue 0..65535 for 0..360 degrees: 21845 is 120, 43690 is 240, 65535 is 360 (red again).
        GoodCase{
            "Hsb",
            v1({swatch_colour(hsb, 0, 65535, 65535), swatch_colour(hsb, 21845, 65535, 65535),
                swatch_colour(hsb, 43690, 65535, 65535), swatch_colour(hsb, 65535, 65535, 65535),
                swatch_colour(hsb, 10000, 0, 32896), swatch_colour(hsb, 5461, 65535, 65535)}),
            {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 0}, {128, 128, 128}, {255, 127, 0}},
            {},
            {"converted to RGB: 6 HSB colours as the usual hexcone"}},
        // 65535 is no ink, 0 full ink: pure cyan is 0, 65535, 65535, 65535.
        GoodCase{"CmykStoredAsInkLeftOut",
                 v1({swatch_colour(cmyk, 0, 65535, 65535, 65535),
                     swatch_colour(cmyk, 65535, 65535, 65535, 65535),
                     swatch_colour(cmyk, 0, 0, 0, 0), swatch_colour(cmyk, 65535, 65535, 65535, 0),
                     swatch_colour(cmyk, 65535, 32767, 65535, 32768)}),
                 {{0, 255, 255}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {128, 64, 128}},
                 {},
                 {"converted to RGB: 5 CMYK colours as 255 x (1 - C) x (1 - K), likewise M and Y, "
                  "where 65535 is no ink"}},
        // L 0..10000, a and b signed hundredths. sRGB's red, green and blue in D50 L*a*b*, worked
        // out the other way (sRGB to XYZ, Bradford to D50, Lab), come back as themselves.
        GoodCase{
            "Lab",
            v1({swatch_colour(lab, 10000, 0, 0), swatch_colour(lab, 0, 0, 0),
                swatch_colour(lab, 5000, 0, 0), swatch_colour(lab, 5429, 8081, 6989),
                swatch_colour(lab, 8782, -7929, 8099), swatch_colour(lab, 2957, 6830, -11203)}),
            {{255, 255, 255}, {0, 0, 0}, {119, 119, 119}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
            {},
            {"converted to RGB: 6 Lab colours as CIE Lab (D50) to XYZ, Bradford to D65"}},
        // Gray as black ink: 0 white, 10000 black.
        GoodCase{"Grayscale",
                 v1({swatch_colour(grey, 0), swatch_colour(grey, 10000), swatch_colour(grey, 5000),
                     swatch_colour(grey, 2500)}),
                 {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {191, 191, 191}},
                 {},
                 {"converted to RGB: 4 grayscale colours as 255 x (1 - g / 10000): 10000 is "
                  "black"}},
        GoodCase{
            "EverySpaceInOneNoteFromVersion2",
            join({v1({red, swatch_colour(hsb, 0, 0, 0), swatch_colour(cmyk, 0, 0, 0, 0),
                      swatch_colour(lab, 0, 0, 0), swatch_colour(grey, 0)}),
                  v2({named(red, u"r"), named(swatch_colour(hsb, 0, 0, 0), u"h"),
                      named(swatch_colour(grey, 0), u"g"), named(swatch_colour(grey, 0), u"g2"),
                      named(swatch_colour(rgb, 0), u"k")})}),
            {{255, 0, 0}, {0, 0, 0}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}},
            {"r", "h", "g", "g2", "k"},
            {"converted to RGB: 1 HSB colour as the usual hexcone (hue 0..65535 for 0..360 "
             "degrees); 2 grayscale colours as"}}));

TEST(AcoReader, KeepsTheFirst256AndCountsAll) {
    // Each section body starts with its count of 300. The version fields are put in front of them
    // at the read below.
    bytes_out one = be16(300), two = be16(300);
    for (int i = 0; i < 300; ++i) {
        // Red is (i % 256) x 257 and blue is i / 256 x 257. Entry 255 is therefore pure red, while
        // the entries from 256 on differ in blue.
        bytes_out c = swatch_colour(rgb, (i % 256) * 257, 0, i / 256 * 257);
        one = join({one, c});
        std::u16string name = u"c";
        // The name is c plus the decimal digits of i, each ASCII digit widened to one UTF-16 unit.
        for (char d : std::to_string(i))
            name += char16_t(d);
        two = join({two, named(c, name)});
    }
    formats::palette p;
    std::string error;
    ASSERT_TRUE(formats::read_aco(join({be16(1), one, be16(2), two}), p, error)) << error;
    // Only the first 256 colours and names are kept, but found counts all 300.
    EXPECT_EQ(p.colours.size(), 256u);
    EXPECT_EQ(p.found, 300u);
    ASSERT_EQ(p.names.size(), 256u);
    EXPECT_EQ(p.names[255], "c255");
    // Entry 255 has blue 0, which shows that the kept entries are the first ones.
    EXPECT_EQ(p.colours[255], (colour{255, 0, 0}));
}

// A file that read_aco must refuse, and the words its reason must contain.
struct BadCase {
    const char* name;
    bytes_out file;
    const char* error; // words the reason holds
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class AcoBad : public testing::TestWithParam<BadCase> {};

TEST_P(AcoBad, RefusedWithItsReason) {
    const BadCase& c = GetParam();
    formats::palette p;
    // This preset colour must survive the refusal, which shows that a failed read leaves the
    // palette's colours untouched.
    p.colours = {{1, 2, 3}};
    std::string error;
    EXPECT_FALSE(formats::read_aco(c.file, p, error));
    // The match is on a substring, so each case pins only the telling part of the message.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(p.colours, (std::vector<colour>{{1, 2, 3}}));
}

// A second version 1 section with one colour is 2 + 2 + 10 = 14 bytes. Entries are numbered from
// 0, so the unknown space in the second entry belongs to entry 1. Version2NameLengthCut gives only
// two of the four bytes of the name's length. Lab a and b are in hundredths, so the allowed
// -12800..12700 is -128..127, and 12701 and -12801 are each one step beyond it. Lab lightness and
// grey both stop at 10000.
INSTANTIATE_TEST_SUITE_P(
    Files, AcoBad,
    testing::Values(
        BadCase{"Empty", {}, "not a Photoshop swatch file"},
        BadCase{"OneByte", {0}, "not a Photoshop swatch file"},
        BadCase{"Version3", section(3, 1, {red}), "does not begin with version 1 or 2"},
        BadCase{"LittleEndianVersion", join({le16(1), le16(1), red}), "not a Photoshop swatch"},
        BadCase{"HeaderCut", be16(1), "ends inside its header"},
        BadCase{"NoColours", v1({}), "holds no colours"},
        BadCase{"NoColoursEither", join({v1({}), v2({})}), "holds no colours"},
        BadCase{"Version1CountSaysMore", section(1, 3, {red}),
                "the version 1 section says 3 colours but holds 1"},
        BadCase{"Version1CountHuge", section(1, 65535, {red}),
                "the version 1 section says 65535 colours but holds 1"},
        BadCase{"Version1ThenJunk", join({v1({red}), {0, 2, 0}}),
                "3 bytes follow the version 1 section, and they are not a version 2 section"},
        BadCase{"Version1ThenOtherSection", join({v1({red}), v1({red})}),
                "14 bytes follow the version 1 section, and they are not a version 2 section"},
        BadCase{"SectionsDisagree", join({v1({red, teal}), v2({named(red, u"Red")})}),
                "the version 1 section holds 2 colours but the version 2 section 1"},
        BadCase{"Version2CountSaysMore", join({v1({red}), section(2, 3, {named(red, u"R")})}),
                "the version 2 section says 3 colours but the file ends after 1"},
        BadCase{"Version2CountHuge", section(2, 65535, {named(red, u"R")}),
                "the version 2 section says 65535 colours but the file ends after 1"},
        BadCase{"Version2CutInColour", join({section(2, 2, {named(red, u"R")}), be16(0)}),
                "the file ends inside colour entry 1"},
        BadCase{"Version2NameLengthCut", section(2, 1, {red, be16(0)}),
                "colour entry 0 of the version 2 section: the file ends inside its name's length"},
        BadCase{"Version2NameLengthHuge", v2({join({red, be32(0xFFFFFFFF), utf16(u"R"), be16(0)})}),
                "its name of 4294967295 UTF-16 units reaches beyond the file"},
        // Two units need four bytes; three are there: an odd byte count.
        BadCase{"Version2NameOddBytes", v2({join({red, be32(2), {0, 'R', 0}})}),
                "its name of 2 UTF-16 units reaches beyond the file"},
        BadCase{"Version2NameNotTerminated", v2({join({red, be32(2), utf16(u"Rd")})}),
                "its name does not end with a 0"},
        BadCase{"Version2Trailing", join({v2({named(red, u"R")}), {0, 0}}),
                "2 bytes follow the version 2 section"},
        BadCase{"UnknownSpace", v1({red, swatch_colour(3, 1, 2, 3, 4)}),
                "colour entry 1 of the version 1 section: its colour space 3 is not one this "
                "reader knows (0 RGB, 1 HSB, 2 CMYK, 7 Lab, 8 grayscale)"},
        BadCase{"UnknownSpaceNamed", v2({named(swatch_colour(9, 0), u"Wide")}),
                "colour entry 0 of the version 2 section ('Wide'): its colour space 9"},
        // The version 1 section is good; a bad version 2 section is not passed over.
        BadCase{"UnknownSpaceOnlyInVersion2",
                join({v1({red}), v2({named(swatch_colour(10, 0), u"Book")})}), "colour space 10"},
        BadCase{"LabLightnessAbove", v1({swatch_colour(lab, 10001, 0, 0)}),
                "its Lab lightness 10001 is above 10000"},
        BadCase{"LabAAbove", v1({swatch_colour(lab, 5000, 12701, 0)}),
                "its Lab a and b (12701, 0) are not both within -12800..12700"},
        BadCase{"LabBBelow", v1({swatch_colour(lab, 5000, 0, -12801)}), "(0, -12801)"},
        BadCase{"GreyAbove", v1({swatch_colour(grey, 10001)}),
                "its grey value 10001 is above 10000"}));

// Every cut is refused but one: the whole version 1 section alone is a good file.
TEST(AcoBad, EveryCutRefusedButTheFirstSection) {
    // An HSB and a Lab entry, whose names below are an emoji and an empty string. The cuts
    // therefore also fall inside conversions, surrogate pairs and empty names.
    bytes_out hsb_colour = swatch_colour(hsb, 100, 200, 300);
    bytes_out lab_colour = swatch_colour(lab, 5000, -100, 100);
    // The version 1 section alone is 4 header bytes and three 10-byte colours, 34 bytes in all. It
    // is the one cut that reads.
    bytes_out first = v1({red, hsb_colour, lab_colour});
    bytes_out file =
        join({first,
              v2({named(red, u"Red"), named(hsb_colour, u"\U0001F3A8"), named(lab_colour, u"")})});
    formats::palette whole;
    std::string error;
    ASSERT_TRUE(formats::read_aco(file, whole, error)) << error;
    // Lengths run from 0 to one byte short of the whole; the whole file was read above.
    for (size_t n = 0; n < file.size(); ++n) {
        formats::palette p;
        p.colours = {{1, 2, 3}};
        bytes_out cut(file.begin(), file.begin() + long(n));
        bool read = formats::read_aco(cut, p, error);
        // A read succeeds exactly at 34 bytes, where the version 1 section ends with nothing after
        // it.
        EXPECT_EQ(read, n == first.size()) << "cut to " << n << ": " << error;
        // A good cut gives the same colours as the whole file, since both sections hold the same
        // ones. A refused cut keeps the preset colour.
        EXPECT_EQ(p.colours, (read ? whole.colours : std::vector<colour>{{1, 2, 3}}))
            << "cut to " << n;
        // Every refusal must come with a reason.
        EXPECT_TRUE(read || !error.empty());
    }
}

// The palette name has no place in aco, and the unnamed second colour is written as Colour 1.
formats::palette two_colours() {
    formats::palette p;
    p.colours = {{255, 0, 7}, {10, 200, 3}};
    p.found = 2;
    p.names = {"Red"}; // the second has none
    p.name = "Two";    // aco has no palette name
    return p;
}

// The 8-bit values are multiplied by 257, so 7 becomes 1799 and 255 becomes 65535, all in the RGB
// space.
TEST(AcoWriter, WritesBothSectionsOfRgbTimes257) {
    bytes_out first = swatch_colour(rgb, 65535, 0, 7 * 257),
              second = swatch_colour(rgb, 10 * 257, 200 * 257, 3 * 257);
    // Both sections hold the same colours; version 2 adds the names.
    bytes_out expected =
        join({v1({first, second}), v2({named(first, u"Red"), named(second, u"Colour 1")})});
    EXPECT_EQ(formats::write_aco(two_colours()), expected);
}

// Every 16-bit value the writer makes reads back as the 8-bit value it came from.
TEST(AcoRoundTrip, EveryComponentValue) {
    formats::palette p;
    // Red takes every value, green the reverse, and blue v x 7 taken modulo 256 by the cast.
    // Because 7 is odd, blue also takes all 256 values, so every level is written and read in each
    // channel.
    for (int v = 0; v < 256; ++v)
        p.colours.push_back({uint8_t(v), uint8_t(255 - v), uint8_t(v * 7)});
    formats::palette back;
    std::string error;
    ASSERT_TRUE(formats::read_aco(formats::write_aco(p), back, error)) << error;
    EXPECT_EQ(back.colours, p.colours);
}

TEST(AcoRoundTrip, WrittenThenReadIsTheSame) {
    // The sizes go up to 256, the most a palette keeps.
    for (size_t n : {1u, 2u, 16u, 255u, 256u}) {
        formats::palette p = fixtures::eight_bit(n);
        // Every third name (i % 3 == 0) gains é and an emoji, which need two-byte UTF-8 and a
        // UTF-16 surrogate pair.
        for (size_t i = 0; i < n; ++i)
            p.names.push_back("n" + std::to_string(i) + (i % 3 ? "" : " \xC3\xA9\xF0\x9F\x8E\xA8"));
        formats::palette back;
        std::string error;
        ASSERT_TRUE(formats::read_aco(formats::write_aco(p), back, error)) << n << error;
        EXPECT_EQ(back.colours, p.colours) << n;
        EXPECT_EQ(back.names, p.names) << n;
        EXPECT_EQ(back.found, n);
        // The streamed front() is evaluated only when the check fails, that is, only when notes is
        // not empty.
        EXPECT_TRUE(back.notes.empty()) << back.notes.front();
    }
}

// Names missing, empty, or fewer than the colours (as after filling to 256) are made up.
TEST(AcoRoundTrip, MissingNamesMadeUp) {
    // Three colours but two names, the first of them empty.
    formats::palette p = fixtures::eight_bit(3);
    p.names = {"", "b"};
    formats::palette back;
    std::string error;
    ASSERT_TRUE(formats::read_aco(formats::write_aco(p), back, error)) << error;
    // Each made-up name is Colour followed by the entry's index; the given b is kept.
    EXPECT_EQ(back.names, (std::vector<std::string>{"Colour 0", "b", "Colour 2"}));
}

TEST(AcoRoundTrip, SixBitPaletteThroughAcoAndBack) {
    // Under each depth rule, a 6-bit palette must go up to 8 bits and come back down to the same
    // file.
    for (formats::depth_rule rule : {formats::depth_rule::shift, formats::depth_rule::scale}) {
        formats::bytes_out vga = formats::write_vga(fixtures::six_bit_levels());
        formats::palette six, eight;
        std::string error;
        ASSERT_TRUE(formats::read_vga(vga, six, error)) << error;
        // No palette name is given, and aco could not hold one.
        formats::conversion there = formats::convert_palette(six, format::aco, rule, "");
        // Going up, every level must fit without loss.
        EXPECT_TRUE(there.losses.empty());
        ASSERT_TRUE(formats::read_aco(there.bytes, eight, error)) << error;
        formats::conversion back = formats::convert_palette(eight, format::vga, rule, "");
        EXPECT_TRUE(back.losses.empty()) << back.losses.front();
        // The final VGA bytes must match the original ones.
        EXPECT_EQ(back.bytes, vga);
    }
}

// A file and the format detect_format should find for it, or nullopt where it should find none.
struct DetectCase {
    const char* name;
    bytes_out file;
    std::optional<format> expected;
};

void PrintTo(const DetectCase& c, std::ostream* os) {
    *os << c.name;
}

class AcoDetect : public testing::TestWithParam<DetectCase> {};

TEST_P(AcoDetect, ByContent) {
    const DetectCase& c = GetParam();
    // Each file is tried with no file name and with an .aco name. The answer must be the same both
    // ways, so the name cannot make a damaged file pass as aco.
    for (const char* name : {"", "x.aco"}) {
        std::string note;
        EXPECT_EQ(formats::detect_format(c.file, name, note), c.expected) << name;
    }
}

// 76 black RGB colours fill 764 bytes; four more make a 768-byte table that begins like a
// version 1 section but is not a swatch file.
bytes_out table_like_aco() {
    // The count of 76 matches the 760 colour bytes, but the four 200 bytes after them are not a
    // version 2 section. The 768 bytes are 256 x 3, and the case expects format::raw.
    bytes_out out = join({be16(1), be16(76)});
    out.resize(764, 0);
    out.insert(out.end(), {200, 200, 200, 200});
    return out;
}

// Files the reader refuses, such as a stray byte after version 1 or an unknown space, are not
// detected as aco either.
INSTANTIATE_TEST_SUITE_P(
    Files, AcoDetect,
    testing::Values(DetectCase{"WrittenByTheWriter", formats::write_aco(two_colours()),
                               format::aco},
                    DetectCase{"Version1Alone", v1({red, teal}), format::aco},
                    DetectCase{"Version2Alone", v2({named(red, u"R")}), format::aco},
                    DetectCase{"Version1ThenJunk", join({v1({red}), {9}}), std::nullopt},
                    DetectCase{"UnknownSpace", v1({swatch_colour(3, 0)}), std::nullopt},
                    DetectCase{"TableThatBeginsLikeOne", table_like_aco(), format::raw}));

} // namespace
