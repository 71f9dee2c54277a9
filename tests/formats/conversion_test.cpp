// What a conversion says it lost or filled, and what it writes then.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "formats/conversion.h"

namespace {

using formats::colour;
using formats::depth_rule;
using formats::format;

formats::palette eight(std::vector<colour> colours) {
    formats::palette p;
    p.colours = colours;
    p.found = colours.size();
    return p;
}

bool mentions(const std::vector<std::string>& lines, const std::string& words) {
    for (const std::string& line : lines)
        if (line.find(words) != std::string::npos)
            return true;
    return false;
}

// Distinct 8-bit colours that meet in 6 bits are named by index pairs and counted once each; a
// colour repeated exactly is no loss.
TEST(Loss, DistinctColoursThatBecomeOneArePairedAndCounted) {
    formats::palette p = eight({{0, 0, 0},     // 0
                                {1, 1, 1},     // 1: becomes 0 0 0, lost against 0
                                {0, 0, 0},     // 2: the same colour as 0, no loss
                                {100, 0, 0},   // 3
                                {1, 1, 1},     // 4: already counted as 1
                                {101, 0, 0},   // 5: becomes 25 0 0 as 3 does
                                {200, 0, 0}}); // 6: alone
    formats::loss lost;
    formats::palette six = formats::to_six(p, depth_rule::shift, lost);
    EXPECT_EQ(lost.count, 2u);
    EXPECT_EQ(lost.pairs, (std::vector<std::pair<size_t, size_t>>{{0, 1}, {3, 5}}));
    EXPECT_EQ(six.colours[6], (colour{50, 0, 0}));

    formats::conversion c = formats::convert_palette(p, format::vga, depth_rule::shift, "");
    EXPECT_TRUE(mentions(c.losses, "2 colours become the same as another in 6 bits (entries 0 "
                                   "and 1, 3 and 5)"));
    EXPECT_TRUE(mentions(c.losses, "entries 7 to 255 are black"));
}

TEST(Loss, OnlyTheFirstPairsAreListedButAllCounted) {
    std::vector<colour> colours;
    for (int i = 0; i < 40; ++i) {
        colours.push_back({uint8_t(4 * i), 0, 0});
        colours.push_back({uint8_t(4 * i + 1), 0, 0}); // the same 6-bit colour under shift
    }
    formats::loss lost;
    formats::to_six(eight(colours), depth_rule::shift, lost);
    EXPECT_EQ(lost.count, 40u);
    EXPECT_EQ(lost.pairs.size(), formats::loss::pairs_kept);
    formats::conversion c =
        formats::convert_palette(eight(colours), format::vga, depth_rule::shift, "");
    EXPECT_TRUE(mentions(c.losses, "40 colours become the same")) << c.losses[0];
    EXPECT_TRUE(mentions(c.losses, "14 and 15, ...)")) << c.losses[0];
}

// The same colours apart under one rule may meet under the other.
TEST(Loss, DependsOnTheRule) {
    formats::palette p = eight({{250, 0, 0}, {252, 0, 0}}); // shift: 63 and 63; scale: 62 and 62
    formats::palette q = eight({{2, 0, 0}, {3, 0, 0}});     // shift: 1 and 1; scale: 0 and 1
    formats::loss lost;
    formats::to_six(q, depth_rule::shift, lost);
    EXPECT_EQ(lost.count, 1u);
    formats::to_six(q, depth_rule::scale, lost);
    EXPECT_EQ(lost.count, 0u);
    formats::to_six(p, depth_rule::scale, lost);
    EXPECT_EQ(lost.count, 1u);
}

// A vga input's byte above 63 is said; to vga it is written as it was, to 8 bits as black.
TEST(AboveSixBits, SaidAndWrittenAsTheViewerShowsIt) {
    formats::palette p = fixtures::six_bit_levels();
    p.colours[3] = {64, 0, 0};
    p.colours[9] = {0, 0, 255};
    formats::conversion to_vga = formats::convert_palette(p, format::vga, depth_rule::shift, "");
    EXPECT_TRUE(mentions(to_vga.losses, "2 entries have a component above 63 (3, 9)"));
    EXPECT_EQ(to_vga.bytes[9], 64);
    EXPECT_EQ(to_vga.bytes[29], 255);
    formats::conversion to_raw = formats::convert_palette(p, format::raw, depth_rule::shift, "");
    EXPECT_TRUE(mentions(to_raw.losses, "written black"));
    EXPECT_EQ(std::vector<uint8_t>(to_raw.bytes.begin() + 9, to_raw.bytes.begin() + 12),
              std::vector<uint8_t>(3, 0));
    EXPECT_EQ(to_raw.bytes[12], p.colours[4].r * 4);
}

// Fewer than 256 colours fill the fixed tables with black and are said; formats that carry a
// count keep it and say nothing. More than 256 are said for every output.
TEST(ColourCount, FilledOnlyWhereTheFormatHolds256) {
    formats::palette p = fixtures::eight_bit(16);
    for (format f : fixtures::writable_formats()) {
        formats::conversion c = formats::convert_palette(p, f, depth_rule::shift, "");
        bool fills = f == format::vga || f == format::raw;
        EXPECT_EQ(mentions(c.losses, "holds 16 colours: entries 16 to 255 are black"), fills)
            << formats::format_name(f);
        formats::palette back;
        std::string error;
        ASSERT_TRUE(formats::read_palette(f, c.bytes, back, error)) << error;
        EXPECT_EQ(back.colours.size(), fills ? 256u : 16u) << formats::format_name(f);
        if (fills) {
            EXPECT_EQ(back.colours[255], (colour{0, 0, 0}));
        }
    }
    p.found = 300;
    for (format f : fixtures::writable_formats())
        EXPECT_TRUE(mentions(formats::convert_palette(p, f, depth_rule::shift, "").losses,
                             "the input holds 300 colours: only the first 16 are kept"));
}

TEST(Name, GivenNameOverridesThePalettesOwn) {
    formats::palette p = fixtures::eight_bit(2);
    p.name = "Own";
    auto text = [](const formats::conversion& c) {
        return std::string(c.bytes.begin(), c.bytes.end());
    };
    EXPECT_NE(
        text(formats::convert_palette(p, format::gpl, depth_rule::shift, "")).find("Name: Own\n"),
        std::string::npos);
    EXPECT_NE(text(formats::convert_palette(p, format::gpl, depth_rule::shift, "Given"))
                  .find("Name: Given\n"),
              std::string::npos);
}

} // namespace
