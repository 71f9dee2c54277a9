// Byte builders for the binary swatch and sprite files the ase, aco and aseprite tests write by
// hand, field by field, apart from the library's own helpers.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "formats/formats.h"

namespace swatch {

using formats::bytes_out;

inline bytes_out be16(uint16_t v) {
    return {uint8_t(v >> 8), uint8_t(v)};
}
inline bytes_out be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
inline bytes_out le16(uint16_t v) {
    return {uint8_t(v), uint8_t(v >> 8)};
}
inline bytes_out le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
inline bytes_out be_float(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return be32(bits);
}
inline bytes_out text(std::string_view s) {
    return bytes_out(s.begin(), s.end());
}
// Big-endian UTF-16 code units, no terminator.
inline bytes_out utf16(std::u16string_view s) {
    bytes_out out;
    for (char16_t u : s)
        out.insert(out.end(), {uint8_t(u >> 8), uint8_t(u)});
    return out;
}
inline bytes_out join(std::initializer_list<bytes_out> parts) {
    bytes_out out;
    for (const bytes_out& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline bytes_out from_hex(std::string_view hex) {
    bytes_out out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Whether some note holds words.
inline bool noted(const formats::palette& p, std::string_view words) {
    for (const std::string& note : p.notes)
        if (note.find(words) != std::string::npos)
            return true;
    return false;
}

// Every shorter start of a good file is refused with a reason and leaves the palette as it was.
inline void expect_every_cut_refused(formats::format f, const bytes_out& file) {
    for (size_t n = 0; n < file.size(); ++n) {
        formats::palette p;
        p.colours = {{1, 2, 3}};
        std::string error;
        bytes_out cut(file.begin(), file.begin() + long(n));
        EXPECT_FALSE(formats::read_palette(f, cut, p, error)) << "cut to " << n;
        EXPECT_FALSE(error.empty()) << "cut to " << n;
        EXPECT_EQ(p.colours, (std::vector<formats::colour>{{1, 2, 3}})) << "cut to " << n;
    }
}

} // namespace swatch
