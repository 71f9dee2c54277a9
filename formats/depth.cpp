/*
 * Converts palette components between 6 and 8 bits under the shift or scale rule, and reports what
 * the conversion cost. to_six maps each entry down and counts distinct 8-bit colours that merged
 * into one 6-bit colour. to_eight maps each entry up, blacking any entry with a component above
 * 63. above_six_bits finds those entries without converting, and fill_to_256 pads with black.
 */
#include "formats/depth.h"

#include <map>

namespace formats {
namespace {

bool in_six_bits(const colour& c) {
    return c.r <= 63 && c.g <= 63 && c.b <= 63;
}

// Packs a colour into 24 bits so whole colours can be compared and used as map keys.
uint32_t key(const colour& c) {
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

} // namespace

uint8_t six_to_eight(uint8_t v, depth_rule rule) {
    if (rule == depth_rule::shift)
        return uint8_t(v * 4);
    // Adding 63 to twice the product before dividing by 126 rounds to nearest: v 63 gives 32193 /
    // 126, which is 255.
    return uint8_t((v * 255 * 2 + 63) / 126); // v x 255 / 63, rounded (never a half)
}

uint8_t eight_to_six(uint8_t v, depth_rule rule) {
    if (rule == depth_rule::shift) {
        // 254 gives 64 here, which is clamped to 63.
        unsigned nearest = (v + 2u) / 4u; // halves up
        return uint8_t(nearest > 63 ? 63 : nearest);
    }
    return uint8_t((v * 63 * 2 + 255) / 510); // v x 63 / 255, rounded (never a half)
}

palette to_six(const palette& p, depth_rule rule, loss& lost) {
    lost = loss{};
    if (p.bits == 6)
        return p;
    palette six = p;
    six.bits = 6;
    // For each 6-bit colour: the first 8-bit colour that became it, and where that first came.
    std::map<uint32_t, std::pair<uint32_t, size_t>> first;
    std::map<uint32_t, bool> counted; // 8-bit colours already counted as lost
    for (size_t i = 0; i < p.colours.size(); ++i) {
        const colour& c = p.colours[i];
        colour s{eight_to_six(c.r, rule), eight_to_six(c.g, rule), eight_to_six(c.b, rule)};
        six.colours[i] = s;
        auto [at, inserted] = first.try_emplace(key(s), key(c), i);
        // A repeat of the same 8-bit colour is a duplicate, not a loss, and an 8-bit colour is
        // counted once however often it recurs. Under shift, entries 4,0,0 and 5,0,0 both become
        // 1,0,0, giving the pair (0, 1).
        if (inserted || at->second.first == key(c) || counted[key(c)])
            continue;
        counted[key(c)] = true;
        if (lost.pairs.size() < loss::pairs_kept)
            lost.pairs.emplace_back(at->second.second, i);
        ++lost.count;
    }
    return six;
}

palette to_eight(const palette& p, depth_rule rule, std::vector<size_t>& out_of_range) {
    out_of_range.clear();
    if (p.bits == 8)
        return p;
    palette eight = p;
    eight.bits = 8;
    for (size_t i = 0; i < p.colours.size(); ++i) {
        const colour& c = p.colours[i];
        // six_to_eight expects v at most 63.
        if (!in_six_bits(c)) {
            eight.colours[i] = colour{};
            out_of_range.push_back(i);
            continue;
        }
        eight.colours[i] = {six_to_eight(c.r, rule), six_to_eight(c.g, rule),
                            six_to_eight(c.b, rule)};
    }
    return eight;
}

std::vector<size_t> above_six_bits(const palette& p) {
    std::vector<size_t> found;
    if (p.bits != 6)
        return found;
    for (size_t i = 0; i < p.colours.size(); ++i)
        if (!in_six_bits(p.colours[i]))
            found.push_back(i);
    return found;
}

size_t fill_to_256(palette& p) {
    // A palette already at or above max_colours is left as it is.
    size_t added = p.colours.size() < max_colours ? max_colours - p.colours.size() : 0;
    p.colours.resize(p.colours.size() + added);
    return added;
}

} // namespace formats
