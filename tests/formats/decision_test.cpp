// The one decision of what the viewer gets for a file, as quarnel-convert --view and the page both
// take it: by content first, by name where content is ambiguous, and never a guess without a word.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "formats/decision.h"

namespace {

using fixtures::bytes;
using formats::format;

enum class outcome { as_is, converted, refused };

struct DecisionCase {
    const char* label;
    std::string name;
    formats::bytes_out file;
    bool cut;
    std::optional<format> from; // as --from gives it
    outcome expected;
    std::optional<format> read_as;
    const char* said;        // a part of one note (or of the reason when refused); "" for none
    size_t first_bytes_want; // the first byte of what the viewer gets, where it matters
};

void PrintTo(const DecisionCase& c, std::ostream* os) {
    *os << c.label;
}

formats::bytes_out filled(size_t size, uint8_t value) {
    return formats::bytes_out(size, value);
}

formats::bytes_out lines(size_t count, const std::string& line) {
    std::string text;
    text.reserve(count * line.size());
    for (size_t i = 0; i < count; ++i)
        text += line;
    return bytes(text);
}

// An indexed PNG's signature, header and a one-colour PLTE, and nothing after: the table is all
// the decision needs, whatever a cut took from the end.
formats::bytes_out indexed_png_start() {
    formats::bytes_out out = bytes("\x89PNG\r\n\x1A\n");
    auto chunk = [&](const std::string& type, formats::bytes_out data) {
        formats::bytes_out typed = bytes(type);
        typed.insert(typed.end(), data.begin(), data.end());
        uint32_t crc = 0xFFFFFFFFu;
        for (uint8_t byte : typed) {
            crc ^= byte;
            for (int k = 0; k < 8; ++k)
                crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        crc ^= 0xFFFFFFFFu;
        uint32_t size = uint32_t(data.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(size >> shift));
        out.insert(out.end(), typed.begin(), typed.end());
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(crc >> shift));
    };
    chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 3, 0, 0, 0});
    chunk("PLTE", {200, 100, 40});
    chunk("IDAT", {0x78, 0x9c});
    return out;
}

constexpr size_t any = size_t(-1);

class Decision : public testing::TestWithParam<DecisionCase> {};

TEST_P(Decision, WhatTheViewerGets) {
    const DecisionCase& c = GetParam();
    formats::file_in file{c.name, c.file, c.cut, nullptr};
    formats::viewer_file got = formats::decide_for_viewer(file, c.from, formats::depth_rule::shift);

    std::string said = got.reason + got.done + "\n";
    for (const std::string& line : got.notes)
        said += line + "\n";
    EXPECT_EQ(got.refused, c.expected == outcome::refused) << said;
    EXPECT_EQ(got.converted, c.expected == outcome::converted) << said;
    EXPECT_EQ(got.from, c.read_as);
    if (*c.said)
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    else
        EXPECT_TRUE(got.notes.empty()) << said;
    EXPECT_EQ(!got.done.empty(), got.converted) << said;

    switch (c.expected) {
    case outcome::refused:
        EXPECT_FALSE(got.reason.empty());
        EXPECT_TRUE(got.bytes.empty());
        break;
    case outcome::as_is:
        EXPECT_EQ(got.bytes, c.file) << "the viewer gets the file's own bytes";
        break;
    case outcome::converted:
        ASSERT_EQ(got.bytes.size(), 768u) << "a converted file is the viewer's whole 6-bit file";
        for (uint8_t v : got.bytes)
            ASSERT_LE(v, 63);
        break;
    }
    if (c.first_bytes_want != any) {
        ASSERT_FALSE(got.bytes.empty());
        EXPECT_EQ(got.bytes[0], c.first_bytes_want);
    }
}

INSTANTIATE_TEST_SUITE_P(
    NamesAndFiles, Decision,
    testing::Values(
        // A dark Adobe table is 768 bytes of values up to 63: its name says it is 8-bit.
        DecisionCase{"DarkActByName", "dark.act", filled(768, 40), false, std::nullopt,
                     outcome::converted, format::act, "converted from act", 10},
        DecisionCase{"DarkActUpperCaseName", "C:\\Palettes\\DARK.ACT", filled(768, 40), false,
                     std::nullopt, outcome::converted, format::act, "converted from act", 10},
        DecisionCase{"BrightActByName", "bright.act", filled(768, 200), false, std::nullopt,
                     outcome::converted, format::act, "converted from act", 50},
        // The viewer's own file by its name, whatever its values: as it is, as always.
        DecisionCase{"SixBitPal", "dark.pal", filled(768, 40), false, std::nullopt, outcome::as_is,
                     format::vga, "", 40},
        DecisionCase{"EightBitPalShownAsTheViewerShowsIt", "hot.pal", filled(768, 200), false,
                     std::nullopt, outcome::as_is, format::vga,
                     "256 entries have a component above 63", 200},
        // Any other name: today's rule, and the guess said.
        DecisionCase{"SixBitNoNameIsGuessedAndSaid", "", filled(768, 40), false, std::nullopt,
                     outcome::as_is, format::vga, "read as the viewer's 6-bit file", 40},
        DecisionCase{"SixBitOtherName", "table.bin", filled(768, 40), false, std::nullopt,
                     outcome::as_is, format::vga, "read as the viewer's 6-bit file", 40},
        // An 8-bit table with no footer is converted, never shown with its bright entries black.
        DecisionCase{"RawTableNoName", "", filled(768, 200), false, std::nullopt,
                     outcome::converted, format::raw, "converted from raw", 50},
        DecisionCase{"ActWithFooterAnyName", "x.pal",
                     [] {
                         formats::bytes_out f = filled(768, 200);
                         f.insert(f.end(), {0, 16, 0xFF, 0xFF});
                         return f;
                     }(),
                     false, std::nullopt, outcome::converted, format::act, "converted from act",
                     50},
        // --from wins over name and content.
        DecisionCase{"FromRawOverPalName", "dark.pal", filled(768, 40), false, format::raw,
                     outcome::converted, format::raw, "converted from raw", 10},
        DecisionCase{"FromVgaOverActName", "dark.act", filled(768, 40), false, format::vga,
                     outcome::as_is, format::vga, "", 40},
        // Nothing fits: the viewer's own rule, said in one line.
        DecisionCase{"EmptyFile",
                     "empty.pal",
                     {},
                     false,
                     std::nullopt,
                     outcome::as_is,
                     std::nullopt,
                     "the file is empty",
                     any},
        DecisionCase{"UnknownBytes", "notes.txt2", bytes("hello, world\n"), false, std::nullopt,
                     outcome::as_is, std::nullopt, "not a palette format this tool knows", 'h'},
        DecisionCase{"BlankLinesOnly", "blank.txt", lines(300000, "\n"), false, std::nullopt,
                     outcome::as_is, std::nullopt, "not a palette format this tool knows", '\n'},
        // Text formats.
        DecisionCase{"Gimp", "", bytes("GIMP Palette\n255 0 0 red\n"), false, std::nullopt,
                     outcome::converted, format::gpl, "converted from gpl (1 colour)", 63},
        DecisionCase{"BrokenJascIsRefused", "broken.pal", bytes("JASC-PAL\r\n0100\r\n2\r\n1 2\r\n"),
                     false, std::nullopt, outcome::refused, format::jasc, "not a good jasc palette",
                     any},
        // A long hex list is read whole and what was kept is said.
        DecisionCase{"HexOf150000Lines", "big.hex", lines(150000, "ff8000\n"), false, std::nullopt,
                     outcome::converted, format::hex,
                     "holds 150000 colours: only the first 256 are kept", 63},
        // A file larger than the limit is refused, never read as whole from its start...
        DecisionCase{"CutHexRefused", "big.hex", lines(1000, "ff8000\n"), true, std::nullopt,
                     outcome::refused, std::nullopt, "larger than a palette file can be", any},
        DecisionCase{"CutUnknownRefused", "big.bin", filled(5000, 7), true, std::nullopt,
                     outcome::refused, std::nullopt, "larger than a palette file can be", any},
        // ...but for an image's table, which comes before its data.
        DecisionCase{"CutIndexedPngTable", "big.png", indexed_png_start(), true, std::nullopt,
                     outcome::converted, format::png, "converted from png (1 colour)", 50}));

} // namespace
