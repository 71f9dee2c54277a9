// Small palettes and byte helpers the converter's unit tests share.
#pragma once

#include <string>
#include <vector>

#include "formats/formats.h"
#include "formats/palette.h"

namespace fixtures {

inline formats::bytes_out bytes(const std::string& text) {
    return formats::bytes_out(text.begin(), text.end());
}

// n distinct 8-bit colours that use the whole range, from a simple generator.
inline formats::palette eight_bit(size_t n) {
    formats::palette p;
    uint32_t state = 12345;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        p.colours.push_back({uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(i)});
    }
    p.found = n;
    return p;
}

// 256 6-bit colours in which every component takes every value 0..63.
inline formats::palette six_bit_levels() {
    formats::palette p;
    p.bits = 6;
    for (size_t i = 0; i < 256; ++i)
        p.colours.push_back({uint8_t(i % 64), uint8_t((i * 7 + 3) % 64), uint8_t(63 - i % 64)});
    p.found = 256;
    return p;
}

// Every format the library writes, and those of them at 8 bits: from the format table, so that
// a new writer is covered without being listed here.
inline std::vector<formats::format> writable_formats() {
    std::vector<formats::format> out;
    for (size_t i = 0; i < formats::format_count; ++i)
        if (formats::writable(formats::format(i)))
            out.push_back(formats::format(i));
    return out;
}

inline std::vector<formats::format> eight_bit_formats() {
    std::vector<formats::format> out;
    for (formats::format f : writable_formats())
        if (formats::format_bits(f) == 8)
            out.push_back(f);
    return out;
}

} // namespace fixtures

namespace formats {
inline void PrintTo(const colour& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}
inline void PrintTo(format f, std::ostream* os) {
    *os << format_name(f);
}
} // namespace formats
