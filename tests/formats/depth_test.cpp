// The two depth rules at their edges, and the promise both keep: 6 bits to 8 and back is itself.
#include <gtest/gtest.h>

#include "formats/depth.h"

namespace {

using formats::depth_rule;

struct DepthCase {
    int value;
    int shift; // the rule's result
    int scale;
};

class SixToEight : public testing::TestWithParam<DepthCase> {};
class EightToSix : public testing::TestWithParam<DepthCase> {};

TEST_P(SixToEight, Edges) {
    const DepthCase& c = GetParam();
    EXPECT_EQ(formats::six_to_eight(uint8_t(c.value), depth_rule::shift), c.shift);
    EXPECT_EQ(formats::six_to_eight(uint8_t(c.value), depth_rule::scale), c.scale);
}

TEST_P(EightToSix, Edges) {
    const DepthCase& c = GetParam();
    EXPECT_EQ(formats::eight_to_six(uint8_t(c.value), depth_rule::shift), c.shift);
    EXPECT_EQ(formats::eight_to_six(uint8_t(c.value), depth_rule::scale), c.scale);
}

// shift: v x 4; scale: round(v x 255 / 63).
INSTANTIATE_TEST_SUITE_P(Convert, SixToEight,
                         testing::Values(DepthCase{0, 0, 0}, DepthCase{1, 4, 4}, DepthCase{2, 8, 8},
                                         DepthCase{31, 124, 125}, DepthCase{32, 128, 130},
                                         DepthCase{61, 244, 247}, DepthCase{62, 248, 251},
                                         DepthCase{63, 252, 255}));

// shift: the nearest of v x 4, halves up, at most 63; scale: round(v x 63 / 255).
INSTANTIATE_TEST_SUITE_P(Convert, EightToSix,
                         testing::Values(DepthCase{0, 0, 0}, DepthCase{1, 0, 0}, DepthCase{2, 1, 0},
                                         DepthCase{3, 1, 1}, DepthCase{5, 1, 1}, DepthCase{6, 2, 1},
                                         DepthCase{128, 32, 32}, DepthCase{249, 62, 62},
                                         DepthCase{250, 63, 62}, DepthCase{252, 63, 62},
                                         DepthCase{253, 63, 63}, DepthCase{254, 63, 63},
                                         DepthCase{255, 63, 63}));

TEST(Depth, SixBitsThereAndBackIsItselfUnderBothRules) {
    for (depth_rule rule : {depth_rule::shift, depth_rule::scale})
        for (int v = 0; v <= 63; ++v)
            EXPECT_EQ(formats::eight_to_six(formats::six_to_eight(uint8_t(v), rule), rule), v)
                << v << (rule == depth_rule::shift ? " shift" : " scale");
}

// Every 8-bit value goes to the 6-bit value whose 8-bit image is nearest (the definition of both
// rules), checked against a plain search rather than the formula.
TEST(Depth, EightToSixIsTheNearestUnderEachRule) {
    for (depth_rule rule : {depth_rule::shift, depth_rule::scale}) {
        for (int v = 0; v <= 255; ++v) {
            int best = 0;
            double best_distance = 1e9;
            for (int six = 0; six <= 63; ++six) {
                double image = rule == depth_rule::shift ? six * 4.0 : six * 255.0 / 63.0;
                double distance = image > v ? image - v : v - image;
                // A half goes up: of two equal distances the later wins.
                if (distance <= best_distance) {
                    best = six;
                    best_distance = distance;
                }
            }
            EXPECT_EQ(formats::eight_to_six(uint8_t(v), rule), best) << v;
        }
    }
}

} // namespace
