// What a writer writes, its reader reads back: for every format and several sizes, and the
// viewer's 6-bit file through every 8-bit format and back under both depth rules.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "tools/convert/conversion.h"
#include "tools/convert/depth.h"

namespace {

using convert::format;

// Each writable format is written and read back by the same module, with no command line involved.
class RoundTrip : public testing::TestWithParam<format> {};

TEST_P(RoundTrip, WrittenThenReadIsTheSame) {
    format f = GetParam();
    // These formats hold a set number of colours, unlike the text formats.
    bool fixed_size = f == format::vga || f == format::raw || f == format::act;
    for (size_t n : {1u, 2u, 16u, 255u, 256u}) {
        // vga gets 6-bit levels because its components only go to 63; the others get eight_bit(n),
        // whose blue is the index, so the n colours are distinct.
        convert::palette p = f == format::vga ? fixtures::six_bit_levels() : fixtures::eight_bit(n);
        if (f == format::vga)
            p.colours.resize(n);
        // vga and raw are filled to 256 before writing, so the comparison covers every entry the
        // file holds; act is compared at its n colours.
        if (fixed_size && f != format::act)
            convert::fill_to_256(p);
        convert::palette back;
        std::string error;
        ASSERT_TRUE(convert::read_palette(f, convert::write_palette(f, p), back, error))
            << n << ": " << error;
        // The read palette reports the format's depth, such as 6 for vga.
        EXPECT_EQ(back.bits, convert::format_bits(f));
        EXPECT_EQ(back.colours, p.colours) << n << " colours";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, testing::ValuesIn(fixtures::writable_formats),
                         [](const testing::TestParamInfo<format>& info) {
                             return std::string(convert::format_name(info.param));
                         });

struct ThroughCase {
    format f;
    convert::depth_rule rule;
};

class SixBitsThrough : public testing::TestWithParam<ThroughCase> {};

// vga -> 8-bit format -> vga gives the same 768 bytes, whatever the rule, with nothing lost.
TEST_P(SixBitsThrough, EightBitFormatAndBackIsTheIdentity) {
    const ThroughCase& c = GetParam();
    convert::palette six = fixtures::six_bit_levels();
    convert::bytes_out vga = convert::write_vga(six);

    convert::reading first;
    std::string error;
    ASSERT_TRUE(convert::read_any(vga, format::vga, first, error)) << error;
    convert::conversion there = convert::convert_palette(first.p, c.f, c.rule, "");
    EXPECT_TRUE(there.losses.empty());

    convert::reading second;
    ASSERT_TRUE(convert::read_any(there.bytes, c.f, second, error)) << error;
    convert::conversion back = convert::convert_palette(second.p, format::vga, c.rule, "");
    // The message after << is only built when the check fails, so front() is reached only when
    // losses holds something.
    EXPECT_TRUE(back.losses.empty()) << back.losses.front();
    // The final bytes must equal the first vga bytes, entry for entry.
    EXPECT_EQ(back.bytes, vga);
}

// Every 8-bit format with both rules: 6 formats and 2 rules make 12 cases.
std::vector<ThroughCase> through_cases() {
    std::vector<ThroughCase> cases;
    for (format f : fixtures::eight_bit_formats)
        for (convert::depth_rule rule : {convert::depth_rule::shift, convert::depth_rule::scale})
            cases.push_back({f, rule});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, SixBitsThrough, testing::ValuesIn(through_cases()),
                         [](const testing::TestParamInfo<ThroughCase>& info) {
                             // Names such as the format's name followed by Shift or Scale keep
                             // each case apart.
                             return std::string(convert::format_name(info.param.f)) +
                                    (info.param.rule == convert::depth_rule::shift ? "Shift"
                                                                                   : "Scale");
                         });

// The 8-bit values each rule writes for the 6-bit edges, through a real format's text.
TEST(SixBitsThrough, TheRulesWriteTheirValues) {
    convert::palette six;
    six.bits = 6;
    six.colours = {{0, 1, 2}, {61, 62, 63}};
    six.found = 2;
    // Shift multiplies by 4, so 61, 62 and 63 become 244, 248 and 252. Scale maps 63 to 255, so 61
    // becomes 247 and 62 becomes 251. Both rules give 0, 4 and 8 for 0, 1 and 2.
    convert::conversion shift =
        convert::convert_palette(six, format::jasc, convert::depth_rule::shift, "");
    convert::conversion scale =
        convert::convert_palette(six, format::jasc, convert::depth_rule::scale, "");
    EXPECT_EQ(std::string(shift.bytes.begin(), shift.bytes.end()),
              "JASC-PAL\r\n0100\r\n2\r\n0 4 8\r\n244 248 252\r\n");
    EXPECT_EQ(std::string(scale.bytes.begin(), scale.bytes.end()),
              "JASC-PAL\r\n0100\r\n2\r\n0 4 8\r\n247 251 255\r\n");
}

} // namespace
