// Byte builders for the image formats' tests: integers in either byte order, joined parts, and
// colours that show a misread.
#pragma once

#include <initializer_list>
#include <string>

#include "formats/formats.h"
#include "formats/palette.h"

namespace image_bytes {

using formats::bytes_out;

inline bytes_out le16(uint16_t v) {
    return {uint8_t(v), uint8_t(v >> 8)};
}
inline bytes_out le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
inline bytes_out be16(uint16_t v) {
    return {uint8_t(v >> 8), uint8_t(v)};
}
inline bytes_out be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
inline bytes_out text(const std::string& s) {
    return bytes_out(s.begin(), s.end());
}
inline bytes_out join(std::initializer_list<bytes_out> parts) {
    bytes_out out;
    for (const bytes_out& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline bytes_out filled(size_t n, uint8_t value) {
    return bytes_out(n, value);
}

// n colours whose three components all differ, the first 256 all different, so a colour read
// from the wrong place or with its components in the wrong order shows.
inline std::vector<formats::colour> distinct_colours(size_t n) {
    std::vector<formats::colour> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back({uint8_t(i), uint8_t(i + 85), uint8_t(i + 170)});
    return out;
}

} // namespace image_bytes
