// What a writer writes, its reader reads back: for every format and several sizes, and the
// viewer's 6-bit file through every 8-bit format and back under both depth rules.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "formats/conversion.h"
#include "formats/depth.h"

namespace {

using formats::format;

class RoundTrip : public testing::TestWithParam<format> {};

TEST_P(RoundTrip, WrittenThenReadIsTheSame) {
    format f = GetParam();
    // vga and raw palettes are filled to 256 before writing and compared as filled, while act is
    // written with its n colours.
    bool fixed_size = f == format::vga || f == format::raw || f == format::act;
    for (size_t n : {1u, 2u, 16u, 255u, 256u}) {
        // vga takes the 6-bit level fixture cut to n colours, and every other format takes n 8-bit
        // colours.
        formats::palette p = f == format::vga ? fixtures::six_bit_levels() : fixtures::eight_bit(n);
        if (f == format::vga)
            p.colours.resize(n);
        if (fixed_size && f != format::act)
            formats::fill_to_256(p);
        formats::palette back;
        std::string error;
        // Write, then read: the read-back depth must be the format's own and its colours must
        // equal those written, for n of 1, 2, 16, 255 and 256.
        ASSERT_TRUE(formats::read_palette(f, formats::write_palette(f, p), back, error))
            << n << ": " << error;
        EXPECT_EQ(back.bits, formats::format_bits(f));
        EXPECT_EQ(back.colours, p.colours) << n << " colours";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, testing::ValuesIn(fixtures::writable_formats()),
                         [](const testing::TestParamInfo<format>& info) {
                             return std::string(formats::format_name(info.param));
                         });
INSTANTIATE_TEST_SUITE_P(PaintNet, RoundTrip, testing::Values(format::txt),
                         [](const testing::TestParamInfo<format>& info) {
                             return std::string(formats::format_name(info.param));
                         });

struct ThroughCase {
    format f;
    formats::depth_rule rule;
};

class SixBitsThrough : public testing::TestWithParam<ThroughCase> {};

// vga -> 8-bit format -> vga gives the same 768 bytes, whatever the rule, with nothing lost.
TEST_P(SixBitsThrough, EightBitFormatAndBackIsTheIdentity) {
    const ThroughCase& c = GetParam();
    formats::palette six = fixtures::six_bit_levels();
    // These bytes are the reference that the last step must reproduce exactly.
    formats::bytes_out vga = formats::write_vga(six);

    formats::palette first;
    std::string error;
    ASSERT_TRUE(formats::read_palette(format::vga, vga, first, error)) << error;
    // The conversion starts from the palette the vga reader gives back, not from the fixture
    // itself.
    formats::conversion there = formats::convert_palette(first, c.f, c.rule, "");
    EXPECT_TRUE(there.losses.empty());

    formats::palette second;
    ASSERT_TRUE(formats::read_palette(c.f, there.bytes, second, error)) << error;
    formats::conversion back = formats::convert_palette(second, format::vga, c.rule, "");
    // The streamed message is built only when the check fails, so front() is reached only when
    // losses has an entry.
    EXPECT_TRUE(back.losses.empty()) << back.losses.front();
    EXPECT_EQ(back.bytes, vga);
}

// Each 8-bit format is paired with both depth rules.
std::vector<ThroughCase> through_cases() {
    std::vector<ThroughCase> cases;
    for (format f : fixtures::eight_bit_formats())
        for (formats::depth_rule rule : {formats::depth_rule::shift, formats::depth_rule::scale})
            cases.push_back({f, rule});
    return cases;
}

// The format's name followed by Shift or Scale, since each format gets two cases.
std::string through_name(const testing::TestParamInfo<ThroughCase>& info) {
    return std::string(formats::format_name(info.param.f)) +
           (info.param.rule == formats::depth_rule::shift ? "Shift" : "Scale");
}

INSTANTIATE_TEST_SUITE_P(PaintNet, SixBitsThrough,
                         testing::Values(ThroughCase{format::txt, formats::depth_rule::shift},
                                         ThroughCase{format::txt, formats::depth_rule::scale}),
                         through_name);

INSTANTIATE_TEST_SUITE_P(Formats, SixBitsThrough, testing::ValuesIn(through_cases()), through_name);

// The 8-bit values each rule writes for the 6-bit edges, through a real format's text.
TEST(SixBitsThrough, TheRulesWriteTheirValues) {
    formats::palette six;
    six.bits = 6;
    // The low and high 6-bit edges: shift writes each value times four (61 to 244, 63 to 252),
    // while scale agrees at 0, 1 and 2 but reaches 255 at 63.
    six.colours = {{0, 1, 2}, {61, 62, 63}};
    six.found = 2;
    formats::conversion shift =
        formats::convert_palette(six, format::jasc, formats::depth_rule::shift, "");
    formats::conversion scale =
        formats::convert_palette(six, format::jasc, formats::depth_rule::scale, "");
    EXPECT_EQ(std::string(shift.bytes.begin(), shift.bytes.end()),
              "JASC-PAL\r\n0100\r\n2\r\n0 4 8\r\n244 248 252\r\n");
    EXPECT_EQ(std::string(scale.bytes.begin(), scale.bytes.end()),
              "JASC-PAL\r\n0100\r\n2\r\n0 4 8\r\n247 251 255\r\n");
}

} // namespace
