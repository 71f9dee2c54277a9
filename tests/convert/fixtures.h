// Small palettes and byte helpers the converter's unit tests share.
#pragma once

#include <string>
#include <vector>

#include "tools/convert/formats.h"
#include "tools/convert/palette.h"

namespace fixtures {

inline convert::bytes_out bytes(const std::string& text) {
    return convert::bytes_out(text.begin(), text.end());
}

// n distinct 8-bit colours that use the whole range, from a simple generator.
inline convert::palette eight_bit(size_t n) {
    convert::palette p;
    uint32_t state = 12345;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        p.colours.push_back({uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(i)});
    }
    p.found = n;
    return p;
}

// 256 6-bit colours in which every component takes every value 0..63.
inline convert::palette six_bit_levels() {
    convert::palette p;
    p.bits = 6;
    for (size_t i = 0; i < 256; ++i)
        p.colours.push_back({uint8_t(i % 64), uint8_t((i * 7 + 3) % 64), uint8_t(63 - i % 64)});
    p.found = 256;
    return p;
}

inline const convert::format writable_formats[] = {
    convert::format::vga,  convert::format::raw, convert::format::act, convert::format::jasc,
    convert::format::riff, convert::format::gpl, convert::format::hex};

inline const convert::format eight_bit_formats[] = {convert::format::raw,  convert::format::act,
                                                    convert::format::jasc, convert::format::riff,
                                                    convert::format::gpl,  convert::format::hex};

} // namespace fixtures

namespace convert {
inline void PrintTo(const colour& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}
inline void PrintTo(format f, std::ostream* os) {
    *os << format_name(f);
}
} // namespace convert
