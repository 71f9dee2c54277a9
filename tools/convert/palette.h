// The one in-memory palette every format reads into and writes from: up to 256 colours and the
// depth their components came in. No I/O here: readers take bytes, writers return bytes, so the
// same code builds into the command-line tool, the fuzz target and the browser build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace convert {

constexpr size_t max_colours = 256;

struct colour {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const colour&, const colour&) = default;
};

struct palette {
    std::vector<colour> colours; // at most max_colours; the file's first ones
    int bits = 8;                // 6 (the viewer's file) or 8
    size_t found = 0;            // colours the file holds; more than were kept when above 256
    std::string name;            // the palette's own name, where the format has one
};

// Keeps the first max_colours colours and counts them all.
inline void add_colour(palette& p, colour c) {
    if (p.colours.size() < max_colours)
        p.colours.push_back(c);
    ++p.found;
}

enum class format { vga, raw, act, jasc, riff, gpl, hex, png, gif };

using bytes_in = std::span<const uint8_t>;
using bytes_out = std::vector<uint8_t>;

} // namespace convert
