// Each format's reader on files written by hand as its makers write them, and each writer's exact
// bytes, so a change in layout shows as what it is.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "formats/conversion.h"

namespace {

using fixtures::bytes;
using formats::colour;
using formats::format;

// One reader case: the bytes read as format f, the colours the palette should start with, how many
// colours it keeps, its bit depth and its name.
struct ReadCase {
    const char* name;
    format f;
    formats::bytes_out file;
    std::vector<colour> colours; // the first colours expected
    size_t count;                // colours kept
    int bits;
    std::string palette_name;
};

// Names each parameterised case by its label in gtest output.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// Pads first with zeros up to size, 768 by default: table({1, 2, 3}) is the colour 1 2 3 followed
// by 255 black entries.
formats::bytes_out table(std::vector<uint8_t> first, size_t size = 768) {
    first.resize(size, 0);
    return first;
}

// A 768-byte table starting red, green and 1 2 3, then the count and the transparent index as
// big-endian pairs; act_with_footer(3, 0xFFFF) appends 0 3 255 255.
formats::bytes_out act_with_footer(uint16_t count, uint16_t transparent) {
    formats::bytes_out out = table({255, 0, 0, 0, 255, 0, 1, 2, 3});
    out.insert(out.end(), {uint8_t(count >> 8), uint8_t(count), uint8_t(transparent >> 8),
                           uint8_t(transparent)});
    return out;
}

// Builds a RIFF palette by hand: "RIFF", the size of everything after it, "PAL ", any extra chunk,
// then the "data" chunk holding two fixed bytes, the count and the entries; the sizes and the
// count are little-endian.
formats::bytes_out riff(std::vector<uint8_t> entries, uint16_t count, std::string extra = "") {
    formats::bytes_out out = bytes("RIFF");
    uint32_t data = uint32_t(4 + entries.size());
    // The outer size counts "PAL " (4), the extra bytes, the data chunk's tag and length (8) and
    // its body; for two 4-byte entries data is 4 + 8 = 12 and size is 4 + 0 + 8 + 12 = 24.
    uint32_t size = uint32_t(4 + extra.size() + 8 + data);
    for (int s = 0; s < 32; s += 8)
        out.push_back(uint8_t(size >> s));
    for (char c : std::string("PAL ") + extra + "data")
        out.push_back(uint8_t(c));
    for (int s = 0; s < 32; s += 8)
        out.push_back(uint8_t(data >> s));
    out.insert(out.end(), {0x00, 0x03, uint8_t(count), uint8_t(count >> 8)});
    out.insert(out.end(), entries.begin(), entries.end());
    return out;
}

class Reader : public testing::TestWithParam<ReadCase> {};

// The read is asserted so that later checks run only on a palette that was read; on failure the
// reader's error text is printed.
TEST_P(Reader, ReadsTheColours) {
    const ReadCase& c = GetParam();
    formats::palette p;
    std::string error;
    ASSERT_TRUE(formats::read_palette(c.f, c.file, p, error)) << error;
    EXPECT_EQ(p.bits, c.bits);
    EXPECT_EQ(p.colours.size(), c.count);
    // Asserted first so that the loop below never indexes past the colours read.
    ASSERT_GE(p.colours.size(), c.colours.size());
    for (size_t i = 0; i < c.colours.size(); ++i)
        EXPECT_EQ(p.colours[i], c.colours[i]) << "entry " << i;
    EXPECT_EQ(p.name, c.palette_name);
}

// A chunk the reader must step over: tag "junk", little-endian length 3, three data bytes and one
// padding byte, which bring the chunk to an even 12 bytes.
const std::string riff_chunk_before = std::string("junk\x03\x00\x00\x00xyz\x00", 12);

// Vga keeps 64 as it was read and reports 6 bits; Raw shows the zero fill read back as black
// entries; the 772-byte act cases keep only the footer's count, 3 and 2.
INSTANTIATE_TEST_SUITE_P(
    Formats, Reader,
    testing::Values(
        ReadCase{
            "Vga", format::vga, table({63, 0, 1, 64, 2, 3}), {{63, 0, 1}, {64, 2, 3}}, 256, 6, ""},
        ReadCase{"Raw", format::raw, table({255, 128, 0}), {{255, 128, 0}, {0, 0, 0}}, 256, 8, ""},
        ReadCase{"Act768", format::act, table({1, 2, 3}), {{1, 2, 3}}, 256, 8, ""},
        ReadCase{"Act772WithCount",
                 format::act,
                 act_with_footer(3, 0xFFFF),
                 {{255, 0, 0}, {0, 255, 0}, {1, 2, 3}},
                 3,
                 8,
                 ""},
        ReadCase{"Act772WithTransparent",
                 format::act,
                 act_with_footer(2, 1),
                 {{255, 0, 0}, {0, 255, 0}},
                 2,
                 8,
                 ""},
        ReadCase{"JascCrlf",
                 format::jasc,
                 bytes("JASC-PAL\r\n0100\r\n2\r\n255 0 7\r\n1 2 3\r\n"),
                 {{255, 0, 7}, {1, 2, 3}},
                 2,
                 8,
                 ""},
        ReadCase{"JascLfBomBlanks",
                 format::jasc,
                 bytes("\xEF\xBB\xBFJASC-PAL\n0100\n 2 \n  255\t0  7 \n1 2 3\n\n"),
                 {{255, 0, 7}, {1, 2, 3}},
                 2,
                 8,
                 ""},
        ReadCase{"JascCrOnlyNoFinalEnd",
                 format::jasc,
                 bytes("JASC-PAL\r0100\r1\r9 8 7"),
                 {{9, 8, 7}},
                 1,
                 8,
                 ""},
        ReadCase{"RiffPlain",
                 format::riff,
                 riff({1, 2, 3, 0, 250, 251, 252, 4}, 2),
                 {{1, 2, 3}, {250, 251, 252}},
                 2,
                 8,
                 ""},
        ReadCase{"RiffOtherChunkFirst",
                 format::riff,
                 riff({7, 8, 9, 0}, 1, riff_chunk_before),
                 {{7, 8, 9}},
                 1,
                 8,
                 ""},
        ReadCase{"GimpAsGimpWritesIt",
                 format::gpl,
                 bytes("GIMP Palette\nName: Sun set\nColumns: 16\n#\n255   0   0\tRed\n  0 128  "
                       "255\tSky blue (0 128 255)\n"),
                 {{255, 0, 0}, {0, 128, 255}},
                 2,
                 8,
                 "Sun set"},
        ReadCase{"GimpCommentsBlanksCrlfNoName",
                 format::gpl,
                 bytes("GIMP Palette\r\n# made by hand\r\n\r\n1 2 3\r\n  4 5 6 \r\n"),
                 {{1, 2, 3}, {4, 5, 6}},
                 2,
                 8,
                 ""},
        ReadCase{"GimpNameInAnyEncoding",
                 format::gpl,
                 bytes("GIMP Palette\nName: caf\xE9 \xC3\xA9t\xC3\xA9\nColumns: 4\n9 9 9\n"),
                 {{9, 9, 9}},
                 1,
                 8,
                 "caf\xE9 \xC3\xA9t\xC3\xA9"},
        ReadCase{"HexWithAndWithoutHash",
                 format::hex,
                 bytes("#ff0000\n00FF80\r\n\n  #0a0b0c  \n"),
                 {{255, 0, 0}, {0, 255, 128}, {10, 11, 12}},
                 3,
                 8,
                 ""}));

// More than 256 colours: the first 256 are kept and all are counted.
TEST(Reader, KeepsTheFirst256AndCountsAll) {
    // Each of the 300 lines is i % 256, 0, i / 256, so entries 0 to 255 have blue 0 and entries
    // 256 to 299 have blue 1; entry 255 reading as 255 0 0 shows that the first 256 were kept, not
    // the last.
    std::string text = "GIMP Palette\n", hex, jasc = "JASC-PAL\n0100\n300\n";
    for (int i = 0; i < 300; ++i) {
        std::string line = std::to_string(i % 256) + " 0 " + std::to_string(i / 256) + "\n";
        text += line;
        jasc += line;
        // Six hex digits, a newline and the terminating zero fill h exactly; i = 255 gives
        // "ff0000".
        char h[8];
        std::snprintf(h, sizeof h, "%02x00%02x\n", i % 256, i / 256);
        hex += h;
    }
    for (auto [f, file] : {std::pair{format::gpl, text}, std::pair{format::jasc, jasc},
                           std::pair{format::hex, hex}}) {
        formats::palette p;
        std::string error;
        ASSERT_TRUE(formats::read_palette(f, bytes(file), p, error)) << error;
        EXPECT_EQ(p.colours.size(), 256u);
        EXPECT_EQ(p.found, 300u);
        EXPECT_EQ(p.colours[255], (colour{255, 0, 0}));
    }
}

// One writer case: the format and the whole file write_palette must produce for two_colours().
struct WriteCase {
    const char* name;
    format f;
    std::string expected; // the whole file
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class Writer : public testing::TestWithParam<WriteCase> {};

// Two 8-bit colours with a name and found set to 2; every writer case writes this palette.
formats::palette two_colours() {
    formats::palette p;
    p.colours = {{255, 0, 7}, {10, 200, 3}};
    p.found = 2;
    p.name = "Two";
    return p;
}

TEST_P(Writer, WritesTheBytes) {
    const WriteCase& c = GetParam();
    formats::bytes_out out = formats::write_palette(c.f, two_colours());
    EXPECT_EQ(std::string(out.begin(), out.end()), c.expected);
}

// The GIMP writer pads each component to three places and names an unnamed colour by its index;
// the RIFF file is 32 bytes, with an outer size of 24 and a data size of 12, as riff() derives
// them.
INSTANTIATE_TEST_SUITE_P(
    Formats, Writer,
    testing::Values(
        WriteCase{"Jasc", format::jasc, "JASC-PAL\r\n0100\r\n2\r\n255 0 7\r\n10 200 3\r\n"},
        WriteCase{"Gimp", format::gpl,
                  "GIMP Palette\nName: Two\nColumns: 16\n#\n255   0   7\tIndex 0\n 10 200   "
                  "3\tIndex 1\n"},
        WriteCase{"Hex", format::hex, "ff0007\n0ac803\n"},
        WriteCase{"Riff", format::riff,
                  std::string("RIFF\x18\x00\x00\x00PAL data\x0c\x00\x00\x00\x00\x03\x02\x00"
                              "\xff\x00\x07\x00\x0a\xc8\x03\x00",
                              32)}));

// write_palette puts the colours' bytes in as they are, with no depth change even for vga, fills
// to 768 with zeros, and for act appends the count 2 and 0xFFFF.
TEST(Writer, TablesHold768BytesAndActItsCount) {
    formats::palette p = two_colours();
    for (format f : {format::vga, format::raw, format::act}) {
        formats::bytes_out out = formats::write_palette(f, p);
        ASSERT_EQ(out.size(), f == format::act ? 772u : 768u) << formats::format_name(f);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6),
                  (std::vector<uint8_t>{255, 0, 7, 10, 200, 3}));
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + 6, out.begin() + 768),
                  std::vector<uint8_t>(762, 0));
        if (f == format::act) {
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + 768, out.end()),
                      (std::vector<uint8_t>{0, 2, 0xFF, 0xFF}));
        }
    }
}

// A name that would break the one-line field is made one line.
TEST(Writer, GimpNameStaysOneLine) {
    // CR and LF in the name each become a space, so the CR LF pair gives two; reading back two
    // colours and this name shows that the embedded "Name:" and "1 2 3" stayed inside the name.
    formats::palette p = two_colours();
    p.name = "evil\nName: other\r\n1 2 3";
    formats::bytes_out out = formats::write_gpl(p);
    formats::palette back;
    std::string error;
    ASSERT_TRUE(formats::read_gpl(out, back, error)) << error;
    EXPECT_EQ(back.colours.size(), 2u);
    EXPECT_EQ(back.name, "evil Name: other  1 2 3");
}

} // namespace

namespace {

// A colour's name travels: read from a GIMP palette's colour line, written back in its place,
// and kept through a swatch file and back.
TEST(ColourNames, GimpReadsWritesAndPassesThemOn) {
    // Blanks before and after a colour's name are dropped and inner ones kept; a line with no name
    // gives an empty name.
    formats::palette p;
    std::string error;
    ASSERT_TRUE(formats::read_palette(formats::format::gpl,
                                      fixtures::bytes("GIMP Palette\n255 0 0   Deep  red \n"
                                                      "0 0 0\n1 2 3\tIndex 7\n"),
                                      p, error))
        << error;
    EXPECT_EQ(p.names, (std::vector<std::string>{"Deep  red", "", "Index 7"}));

    std::string written;
    for (uint8_t byte : formats::write_gpl(p))
        written += char(byte);
    EXPECT_NE(written.find("255   0   0\tDeep  red\n"), std::string::npos) << written;
    // An empty name is written as Index and the entry's position, 1 here, while the name "Index 7"
    // read from entry 2 is kept as it is.
    EXPECT_NE(written.find("  0   0   0\tIndex 1\n"), std::string::npos) << written;

    // Converting to ASE and reading it back must keep the names; at() below fails the test with an
    // exception rather than reading past a short names list.
    formats::conversion ase =
        formats::convert_palette(p, formats::format::ase, formats::depth_rule::shift, "");
    formats::palette back;
    ASSERT_TRUE(formats::read_palette(formats::format::ase, ase.bytes, back, error)) << error;
    EXPECT_EQ(back.names.at(0), "Deep  red");
    EXPECT_EQ(back.names.at(2), "Index 7");
}

} // namespace
