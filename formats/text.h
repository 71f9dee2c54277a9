// What the text formats (jasc, gpl, hex, txt) share: lines read one at a time after an optional
// UTF-8 byte-order mark, fields split on blanks, and numbers that are digits and nothing else.
// Nothing here allocates while it reads a line, so a reader can look at a file's first line before
// it spends anything on the rest.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/palette.h"

namespace formats {

struct text_line {
    size_t number = 0; // from 1, for messages
    std::string_view text;
};

// The lines of a file, one at a time. CR, LF, CRLF and LFCR each end a line; the Ctrl-Z and NUL
// bytes DOS editors leave at the very end of a file are not part of it.
struct line_reader {
    std::string_view rest; // the text not read yet
    size_t number = 0;     // the line last read
};

line_reader read_lines(bytes_in in);
// The next line as it is; false after the last. A line end at the end starts no line of its own.
bool next_line(line_reader& lines, text_line& line);
// The next line that is not blank, trimmed; false when none is left.
bool next_filled_line(line_reader& lines, text_line& line);

std::string_view trim(std::string_view text);
// The line's fields (split on blanks) in first, as many as fit; returns how many it has in all.
size_t split_fields(std::string_view line, std::span<std::string_view> first);

// The text format whose first line that is not blank this is (jasc, gpl, txt or hex), decided on
// that line alone with no allocation; nothing for any other file. The readers accept a first line
// by the same tests.
std::optional<format> text_format(bytes_in in);
bool jasc_header(std::string_view trimmed);
bool gimp_header(std::string_view trimmed);
// A paint.net comment: ';' and text. Control bytes say it is binary data (a 768-byte table can
// begin with ';', byte 59), not a comment.
bool txt_comment(std::string_view trimmed);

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

// Three components from the line's fields (those split_fields found, at most three needed); false
// with the reason in error.
bool parse_rgb(const text_line& line, std::span<const std::string_view> fields, colour& out,
               std::string& error);

} // namespace formats
