// Between the viewer's 6-bit components and everybody else's 8-bit ones, and what that costs.
//   shift: 6 to 8 is v x 4, exactly what the viewer shows; 8 to 6 the nearest of those, halves up.
//   scale: 6 to 8 is round(v x 255 / 63), the full 8-bit range; 8 to 6 is round(v x 63 / 255).
// Under either rule a 6-bit value taken to 8 bits and back is itself.
#pragma once

#include <utility>

#include "formats/palette.h"

namespace formats {

enum class depth_rule { shift, scale };

uint8_t six_to_eight(uint8_t v, depth_rule rule); // v at most 63
uint8_t eight_to_six(uint8_t v, depth_rule rule);

// What going to 6 bits lost: distinct colours that became one. For each 6-bit colour that more
// than one distinct 8-bit colour became, every such colour after the first is one lost colour,
// paired with the first index of that first colour.
struct loss {
    static constexpr size_t pairs_kept = 8;
    std::vector<std::pair<size_t, size_t>> pairs; // the first pairs_kept (earlier index, later)
    size_t count = 0;                             // all lost colours
};

// The palette at 6 bits. An 8-bit palette is converted by the rule and its loss reported; a 6-bit
// one is returned as it is.
palette to_six(const palette& p, depth_rule rule, loss& lost);

// The palette at 8 bits. A 6-bit palette's entries with a component above 63 (shown black by the
// viewer) become black and are listed in out_of_range.
palette to_eight(const palette& p, depth_rule rule, std::vector<size_t>& out_of_range);

// Indexes of the entries with a component above 63.
std::vector<size_t> above_six_bits(const palette& p);

// Black entries up to 256; returns how many were added.
size_t fill_to_256(palette& p);

} // namespace formats
