// What the text formats (jasc, gpl, hex) share: lines split on CR, LF or CRLF after an optional
// UTF-8 byte-order mark, fields split on blanks, and numbers that are digits and nothing else.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/palette.h"

namespace formats {

struct text_line {
    size_t number; // from 1, for messages
    std::string_view text;
};

std::vector<text_line> split_lines(bytes_in in);
std::string_view trim(std::string_view text);
std::vector<std::string_view> split_fields(std::string_view line);
bool starts_with_text(bytes_in in, std::string_view prefix); // after the byte-order mark

// The text format whose first line this is (jasc, gpl, txt or hex), decided on that line alone
// (the first that is not blank), with no allocation; nothing for any other file.
std::optional<format> text_format(bytes_in in);

// RRGGBB (or #RRGGBB) as a colour; false for anything else.
bool parse_hex_colour(std::string_view text, colour& out);
// AARRGGBB as a colour and its alpha; false for anything else.
bool parse_argb(std::string_view text, colour& out, uint8_t& alpha);

// A component 0..255 written in decimal digits.
bool parse_component(std::string_view field, uint8_t& value);
// A count in decimal digits, at most limit.
bool parse_count(std::string_view field, size_t limit, size_t& value);

// A field as a message shows it: quoted, shortened, control and non-ASCII bytes as '?'.
std::string shown(std::string_view text);
// A name as it may be written back into a one-line field: control bytes become blanks.
std::string clean_name(std::string_view text);

// "line N: what"
std::string at_line(const text_line& line, const std::string& what);

// Three components from fields[0..2]; false with the reason in error.
bool parse_rgb(const text_line& line, const std::vector<std::string_view>& fields, colour& out,
               std::string& error);

} // namespace formats
