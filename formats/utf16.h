// The names of Adobe's swatch files are UTF-16, big-endian, ended by a 0; the palette model holds
// UTF-8. Neither direction trusts its input: an unpaired surrogate or a byte that is not part of
// well-formed UTF-8 becomes U+FFFD, so a broken name costs one character, never the palette.
#pragma once

#include <string>
#include <string_view>

#include "formats/palette.h"

namespace formats {

constexpr char32_t replacement_character = 0xFFFD;

inline void put_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// units UTF-16BE code units at the start of in (which holds at least 2 x units bytes) as UTF-8,
// up to the first 0 unit. Each unpaired surrogate becomes U+FFFD and is counted in replaced.
inline std::string utf16be_to_utf8(bytes_in in, size_t units, size_t& replaced) {
    auto unit = [&](size_t i) { return char32_t(in[2 * i] << 8 | in[2 * i + 1]); };
    std::string out;
    for (size_t i = 0; i < units; ++i) {
        char32_t u = unit(i);
        if (u == 0)
            break;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
            unit(i + 1) <= 0xDFFF) {
            put_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            put_utf8(out, replacement_character);
            ++replaced;
        } else {
            put_utf8(out, u);
        }
    }
    return out;
}

// The next code point of text from at, which it moves past. A byte that does not begin a
// well-formed sequence, or a sequence cut short, gives U+FFFD for its longest well-formed start.
inline char32_t next_utf8(std::string_view text, size_t& at) {
    uint8_t first = uint8_t(text[at++]);
    if (first < 0x80)
        return first;
    size_t more;
    char32_t c;
    uint8_t low = 0x80, high = 0xBF; // the range of the byte after the first
    if (first >= 0xC2 && first <= 0xDF) {
        more = 1;
        c = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        more = 2;
        c = first & 0x0F;
        low = first == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = first == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (first >= 0xF0 && first <= 0xF4) {
        more = 3;
        c = first & 0x07;
        low = first == 0xF0 ? 0x90 : 0x80;
        high = first == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return replacement_character;
    }
    for (size_t n = 0; n < more; ++n) {
        if (at >= text.size() || uint8_t(text[at]) < low || uint8_t(text[at]) > high)
            return replacement_character;
        c = c << 6 | (uint8_t(text[at++]) & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return c;
}

// text as UTF-16 code units, at most limit of them (never half a surrogate pair). A 0 would end
// the name in the file, so none is kept.
inline std::u16string utf8_to_utf16(std::string_view text, size_t limit) {
    std::u16string out;
    for (size_t at = 0; at < text.size();) {
        char32_t c = next_utf8(text, at);
        size_t units = c < 0x10000 ? 1 : 2;
        if (out.size() + units > limit)
            break;
        if (c == 0)
            continue;
        if (units == 1) {
            out += char16_t(c);
        } else {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

inline void put_utf16be(bytes_out& out, std::u16string_view units) {
    for (char16_t u : units) {
        out.push_back(uint8_t(u >> 8));
        out.push_back(uint8_t(u));
    }
}

} // namespace formats
