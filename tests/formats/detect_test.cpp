// The input's format from its content, the note where the guess could be wrong, and the output's
// format from its name.
#include <gtest/gtest.h>

#include "fixtures.h"

namespace {

using fixtures::bytes;
using formats::format;

// One content-only case: the bytes, the format detect_format should report (none where nothing
// fits), and whether it should leave a note that its guess could be wrong.
struct DetectCase {
    const char* name;
    formats::bytes_out file;
    std::optional<format> expected;
    bool noted;
};

// Lets gtest name each parameterised case by its label instead of printing its bytes.
void PrintTo(const DetectCase& c, std::ostream* os) {
    *os << c.name;
}

// Returns start padded with fill up to size; sized({64}, 768) is one 64 followed by 767 zeros.
formats::bytes_out sized(std::vector<uint8_t> start, size_t size, uint8_t fill = 0) {
    start.resize(size, fill);
    return start;
}

// A 772-byte table: 768 bytes of 200, a value no 6-bit file holds, then the count and the
// transparent index as two big-endian bytes each, so with_act_footer(16, 0xFFFF) ends 0 16 255
// 255.
formats::bytes_out with_act_footer(uint16_t count, uint16_t transparent) {
    formats::bytes_out out(768, 200);
    for (uint8_t byte :
         {uint8_t(count >> 8), uint8_t(count), uint8_t(transparent >> 8), uint8_t(transparent)})
        out.push_back(byte);
    return out;
}

class Detect : public testing::TestWithParam<DetectCase> {};

// The name is passed empty, so only content decides; the note must be non-empty in exactly the
// cases marked noted.
TEST_P(Detect, FindsTheFormat) {
    const DetectCase& c = GetParam();
    std::string note;
    std::optional<format> f = formats::detect_format(c.file, "", note);
    EXPECT_EQ(f, c.expected);
    EXPECT_EQ(!note.empty(), c.noted) << note;
}

// The 772-byte cases show which footers count: counts of 16 and 256 pass while 0 and 257 do not,
// and a transparent value of 0xFFFF passes while 16 under a count of 16 does not. Without a
// footer, 768 bytes all at most 63 are vga with a note, a single 64 makes them raw, and 767 or 769
// bytes match nothing.
INSTANTIATE_TEST_SUITE_P(
    Content, Detect,
    testing::Values(
        DetectCase{"Gif89", bytes("GIF89a......"), format::gif, false},
        DetectCase{"Gif87", bytes("GIF87a"), format::gif, false},
        DetectCase{"Png", bytes("\x89PNG\r\n\x1A\n...."), format::png, false},
        DetectCase{"Riff", bytes(std::string("RIFF\0\0\0\0PAL data", 16)), format::riff, false},
        DetectCase{"RiffNotPalette", bytes(std::string("RIFF\0\0\0\0WAVEfmt ", 16)), std::nullopt,
                   false},
        DetectCase{"Jasc", bytes("JASC-PAL\r\n0100\r\n"), format::jasc, false},
        DetectCase{"JascAfterBom", bytes("\xEF\xBB\xBFJASC-PAL\n"), format::jasc, false},
        DetectCase{"Gimp", bytes("GIMP Palette\n"), format::gpl, false},
        DetectCase{"Hex", bytes("#aabbcc\n112233\n"), format::hex, false},
        // 96 lines of "#000000\n" are 768 bytes, every one at most 63: still text.
        DetectCase{"HexOf768SmallBytes", bytes([] {
                       // 96 lines of 8 bytes make 768, the size of a table whose bytes are all at
                       // most 63, to show that such text is still read as hex.
                       std::string s;
                       for (int i = 0; i < 96; ++i)
                           s += "#000000\n";
                       return s;
                   }()),
                   format::hex, false},
        DetectCase{"ActWithCount", with_act_footer(16, 0xFFFF), format::act, false},
        DetectCase{"ActWithTransparent", with_act_footer(256, 255), format::act, false},
        DetectCase{"772NoPlausibleCount", with_act_footer(0, 0xFFFF), std::nullopt, false},
        DetectCase{"772CountTooLarge", with_act_footer(257, 0xFFFF), std::nullopt, false},
        DetectCase{"772TransparentBeyondCount", with_act_footer(16, 16), std::nullopt, false},
        DetectCase{"768SixBitIsVgaWithANote", sized({63, 0, 1}, 768), format::vga, true},
        DetectCase{"768EightBitIsRaw", sized({64}, 768), format::raw, false},
        DetectCase{"767", sized({}, 767), std::nullopt, false},
        DetectCase{"769", sized({}, 769), std::nullopt, false},
        DetectCase{"Empty", bytes(""), std::nullopt, false},
        DetectCase{"OtherText", bytes("hello\n"), std::nullopt, false}));

// Where a 768-byte table's content cannot tell 6 from 8 bits, the name settles it; everywhere
// else the content decides whatever the name says.
struct NamedCase {
    // Like DetectCase, except that name is passed to detect_format as the file's own name.
    const char* name;
    formats::bytes_out file;
    std::optional<format> expected;
    bool noted;
};

TEST(Detect, NameSettlesOnlyWhatContentCannot) {
    // dark's bytes, 40, fit 6 and 8 bits alike, so only the name can settle them; bright's, 200,
    // can only be 8-bit, yet bright.pal is still read as vga.
    const formats::bytes_out dark = sized({}, 768, 40), bright = sized({}, 768, 200);
    const NamedCase cases[] = {
        {"dark.act", dark, format::act, false},
        {"DARK.ACT", dark, format::act, false},
        {"/x.pal/dark.act", dark, format::act, false},
        {"bright.act", bright, format::act, false},
        {"dark.pal", dark, format::vga, false},
        {"bright.pal", bright, format::vga, false},
        {"dark.act/", dark, format::vga, true}, // a folder's name is not the file's
        {"dark.bin", dark, format::vga, true},
        {"dark", dark, format::vga, true},
        {"bright.bin", bright, format::raw, false},
        // Content first: a text palette or a footer is what it is, whatever the name.
        {"list.act", bytes("#aabbcc\n"), format::hex, false},
        {"gimp.pal", bytes("GIMP Palette\n"), format::gpl, false},
        {"footer.pal", with_act_footer(16, 0xFFFF), format::act, false},
        {"short.act", sized({}, 767, 40), std::nullopt, false},
    };
    // Each case gets a fresh note, so a note left by one case cannot count for the next.
    for (const NamedCase& c : cases) {
        std::string note;
        EXPECT_EQ(formats::detect_format(c.file, c.name, note), c.expected) << c.name;
        EXPECT_EQ(!note.empty(), c.noted) << c.name << ": " << note;
    }
}

// The extension is matched in any case and only in the last path part, so "dir.pal/name" and a
// bare "pal" give no format; .png and .jasc give none either.
TEST(OutputName, FormatFromExtension) {
    EXPECT_EQ(formats::format_from_extension("a.gpl"), format::gpl);
    EXPECT_EQ(formats::format_from_extension("dir.x/A.HEX"), format::hex);
    EXPECT_EQ(formats::format_from_extension("a.Act"), format::act);
    EXPECT_EQ(formats::format_from_extension("/tmp/a.pal"), format::vga);
    EXPECT_EQ(formats::format_from_extension("a.png"), std::nullopt);
    EXPECT_EQ(formats::format_from_extension("a.jasc"), std::nullopt);
    EXPECT_EQ(formats::format_from_extension("a.txt"), format::txt);
    EXPECT_EQ(formats::format_from_extension("a.ASE"), format::ase);
    EXPECT_EQ(formats::format_from_extension("a.aco"), format::aco);
    EXPECT_EQ(formats::format_from_extension("dir.pal/name"), std::nullopt);
    EXPECT_EQ(formats::format_from_extension("pal"), std::nullopt);
}

} // namespace
