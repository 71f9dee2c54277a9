// paint.net palettes: files as paint.net and the palette sites write them, the alpha the viewer
// cannot show, more colours than a palette holds, and the writer's exact bytes.
#include <gtest/gtest.h>

#include "fixtures.h"

namespace {

using fixtures::bytes;
using formats::colour;
using formats::format;
using namespace std::string_literals;

struct TxtCase {
    const char* name;
    std::string file;
    std::vector<colour> colours;
    std::vector<std::string> notes;
};

void PrintTo(const TxtCase& c, std::ostream* os) {
    *os << c.name;
}

class TxtReader : public testing::TestWithParam<TxtCase> {};

TEST_P(TxtReader, ReadsTheColours) {
    const TxtCase& c = GetParam();
    formats::palette p;
    std::string error;
    ASSERT_TRUE(formats::read_txt(bytes(c.file), p, error)) << error;
    // Every row expects 8 bits and an empty name, even the row whose file carries a ";Palette
    // Name:" comment; only the "; Palette: " line the writer puts out gives a name back, as
    // NameStaysOneCommentLine shows.
    EXPECT_EQ(p.bits, 8);
    EXPECT_EQ(p.colours, c.colours);
    // No row holds more than 256 colours, so every colour read is also kept and found equals the
    // row's colour count.
    EXPECT_EQ(p.found, c.colours.size());
    EXPECT_EQ(p.notes, c.notes);
    EXPECT_EQ(p.name, "");
}

// The header paint.net itself writes into a palette file.
const std::string paint_net_header = "; paint.net Palette File\r\n"
                                     "; Lines that start with a semicolon are comments\r\n"
                                     "; Colors are written as 8-digit hexadecimal numbers: "
                                     "aarrggbb\r\n"
                                     "; For example, this would specify green: FF00FF00\r\n"
                                     "; The palette must contain 96 colors or fewer\r\n";

// n colours of alpha a, the ith (i, 0, 0), as lines.
std::string lines_with_alpha(size_t n, const char* alpha) {
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        char line[16];
        // The line is the alpha text, then i as two upper-case hex digits, then 0000; for alpha
        // "00" and i = 10 it is "000A0000". Past 255, i takes three digits, so n stays at most
        // 256.
        std::snprintf(line, sizeof line, "%s%02zX0000\n", alpha, i);
        text += line;
    }
    return text;
}

// This matches lines_with_alpha: entry i is (i, 0, 0). uint8_t(i) wraps after 255, so n stays at
// most 256 here too.
std::vector<colour> reds(size_t n) {
    std::vector<colour> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back({uint8_t(i), 0, 0});
    return out;
}

// Each row checks one reading rule. Hex digits may be upper, lower or mixed case. Blank lines,
// spaces and tabs around a value are skipped. A comment line is never read as a colour, even when
// it holds hex digits. LF, CR and LF-CR endings all end a line. A leading UTF-8 byte order mark is
// skipped. A translucent colour is reported by its entry index, and comment lines are not counted;
// with ten such colours, the note lists eight indexes and then "...".
INSTANTIATE_TEST_SUITE_P(
    Files, TxtReader,
    testing::Values(
        TxtCase{"AsPaintNetWritesIt",
                paint_net_header + "FF000000\r\nFF404040\r\nFFFF0000\r\nFF00FF00\r\n",
                {{0, 0, 0}, {64, 64, 64}, {255, 0, 0}, {0, 255, 0}},
                {}},
        TxtCase{"AsPaletteSitesWriteIt",
                ";paint.net Palette File\n;Palette Name: Dusk\n;Colors: 2\nff1a1c2c\nff5d275d\n",
                {{0x1A, 0x1C, 0x2C}, {0x5D, 0x27, 0x5D}},
                {}},
        TxtCase{"MixedCaseBlankLinesAndBlanks",
                "\n  ; comment with FF000000 in it\n\n\tFfAbCdEf  \n\n fFaBcDeF\n\n",
                {{0xAB, 0xCD, 0xEF}, {0xAB, 0xCD, 0xEF}},
                {}},
        TxtCase{"NoCommentsAtAll", "FF010203", {{1, 2, 3}}, {}},
        TxtCase{"Lf", "FF010203\nFF040506\n", {{1, 2, 3}, {4, 5, 6}}, {}},
        TxtCase{"Cr", "FF010203\rFF040506\r", {{1, 2, 3}, {4, 5, 6}}, {}},
        TxtCase{"Lfcr", ";x\n\rFF010203\n\r\n\rFF040506\n\r", {{1, 2, 3}, {4, 5, 6}}, {}},
        TxtCase{"ByteOrderMark", "\xEF\xBB\xBF; x\r\nFF010203\r\n", {{1, 2, 3}}, {}},
        TxtCase{"OneTranslucent",
                "FF010203\n80040506\n",
                {{1, 2, 3}, {4, 5, 6}},
                {"1 colour has an alpha other than FF (entry 1): alpha is dropped"}},
        TxtCase{"SeveralTranslucentCommentsNotCounted",
                ";c\n00000000\nFF111111\n;c\nfe222222\n7F333333\n",
                {{0, 0, 0}, {0x11, 0x11, 0x11}, {0x22, 0x22, 0x22}, {0x33, 0x33, 0x33}},
                {"3 colours have an alpha other than FF (entries 0, 2, 3): alpha is dropped"}},
        TxtCase{"TranslucentListShortened",
                lines_with_alpha(10, "00"),
                reds(10),
                {"10 colours have an alpha other than FF (entries 0, 1, 2, 3, 4, 5, 6, 7, ...): "
                 "alpha is dropped"}},
        TxtCase{"NinetySixAsPaintNetHolds", lines_with_alpha(96, "FF"), reds(96), {}}));

// More than 256 colours: the first 256 are kept, all counted, and only the kept ones' alpha said.
TEST(TxtReader, KeepsTheFirst256AndCountsAll) {
    // Entries 0 to 254 are opaque reds. Entry 255 is "00FF0000": alpha 00 with red FF, so (255, 0,
    // 0) is translucent. The opaque black after it is entry 256, past the cut. The 100 translucent
    // CRLF lines come after that.
    std::string text = lines_with_alpha(255, "FF") + "00FF0000\n" + "FF000000\n";
    for (int i = 0; i < 100; ++i)
        text += "10000000\r\n";
    formats::palette p;
    std::string error;
    ASSERT_TRUE(formats::read_txt(bytes(text), p, error)) << error;
    EXPECT_EQ(p.colours.size(), 256u);
    // 255 + 1 + 1 + 100 = 357: colours past the 256th are still counted. Only entry 255's alpha
    // appears in the notes, because the 100 translucent colours beyond the cut are not reported.
    EXPECT_EQ(p.found, 357u);
    EXPECT_EQ(p.colours[254], (colour{254, 0, 0}));
    EXPECT_EQ(p.colours[255], (colour{255, 0, 0}));
    EXPECT_EQ(p.notes, (std::vector<std::string>{
                           "1 colour has an alpha other than FF (entry 255): alpha is dropped"}));
}

// Builds a palette as the writers receive one, with found equal to the colour count; bits is left
// as palette sets it.
formats::palette named(std::string name, std::vector<colour> colours) {
    formats::palette p;
    p.colours = std::move(colours);
    p.found = p.colours.size();
    p.name = std::move(name);
    return p;
}

TEST(TxtWriter, WritesTheBytes) {
    // write_palette picks the text writer from format::txt. Each colour is written as FF followed
    // by RRGGBB in upper-case hex, and every line ends in CRLF; for example, {10, 200, 3} becomes
    // FF0AC803.
    formats::bytes_out out = formats::write_palette(
        format::txt, named("Two", {{255, 0, 7}, {10, 200, 3}, {0xAB, 0xCD, 0xEF}}));
    EXPECT_EQ(std::string(out.begin(), out.end()),
              "; paint.net Palette File\r\n; Palette: Two\r\nFFFF0007\r\nFF0AC803\r\nFFABCDEF\r\n");
}

TEST(TxtWriter, NoNameNoNameLine) {
    // A name made only of a space and a tab counts as no name, so the output has no "; Palette:"
    // line.
    formats::bytes_out out = formats::write_txt(named(" \t", {{1, 2, 3}}));
    EXPECT_EQ(std::string(out.begin(), out.end()), "; paint.net Palette File\r\nFF010203\r\n");
}

// A name that would break out of its comment stays one comment line; the colours read back.
TEST(TxtWriter, NameStaysOneCommentLine) {
    formats::bytes_out out =
        formats::write_txt(named("evil\r\nFF123456\n\x1A\0x"s, {{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(std::string(out.begin(), out.end()),
              "; paint.net Palette File\r\n; Palette: evil  FF123456   x\r\nFF010203\r\n"
              "FF040506\r\n");
    formats::palette back;
    std::string error;
    // The mangled name is still one comment, so reading the output back yields just the two
    // colours, and the name comes back from the "; Palette: " line.
    ASSERT_TRUE(formats::read_txt(out, back, error)) << error;
    EXPECT_EQ(back.colours, (std::vector<colour>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(back.name, "evil  FF123456   x") << "the name comes back from its comment";
}

TEST(TxtWriter, ChosenByTheOutputName) {
    // Extension matching ignores case. The format is writable and reports 8 bits, the depth
    // read_txt gives.
    EXPECT_EQ(formats::format_from_extension("out.TXT"), format::txt);
    EXPECT_TRUE(formats::writable(format::txt));
    EXPECT_EQ(formats::format_bits(format::txt), 8);
}

} // namespace
