// Small helpers the binary formats share: integers at an offset, and 768-byte colour tables.
#pragma once

#include <string>

#include "formats/palette.h"

namespace formats {

constexpr size_t table_bytes = 3 * max_colours;

inline uint32_t read_le32(bytes_in in, size_t at) {
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 |
           uint32_t(in[at + 3]) << 24;
}
inline uint16_t read_le16(bytes_in in, size_t at) {
    return uint16_t(in[at] | in[at + 1] << 8);
}
inline uint32_t read_be32(bytes_in in, size_t at) {
    return uint32_t(in[at]) << 24 | uint32_t(in[at + 1]) << 16 | uint32_t(in[at + 2]) << 8 |
           uint32_t(in[at + 3]);
}
inline uint16_t read_be16(bytes_in in, size_t at) {
    return uint16_t(in[at] << 8 | in[at + 1]);
}
inline void put_le32(bytes_out& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(v >> shift));
}
inline void put_le16(bytes_out& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void put_be16(bytes_out& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
inline void put_be32(bytes_out& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// count (r, g, b) triplets from in, which holds at least 3 * count bytes.
inline std::vector<colour> read_triplets(bytes_in in, size_t count) {
    std::vector<colour> colours(count);
    for (size_t i = 0; i < count; ++i)
        colours[i] = {in[3 * i], in[3 * i + 1], in[3 * i + 2]};
    return colours;
}

// The 768-byte table of the vga, raw and act files: the colours first, black after them.
inline bytes_out table_of(const palette& p) {
    bytes_out out(table_bytes, 0);
    for (size_t i = 0; i < p.colours.size() && i < max_colours; ++i) {
        out[3 * i] = p.colours[i].r;
        out[3 * i + 1] = p.colours[i].g;
        out[3 * i + 2] = p.colours[i].b;
    }
    return out;
}

inline std::string size_text(size_t size) {
    return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

} // namespace formats
