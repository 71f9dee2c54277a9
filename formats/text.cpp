/*
 * Turns a file's bytes into numbered lines and fields without copying: as_text drops a leading
 * UTF-8 byte-order mark and trailing Ctrl-Z and NUL bytes, next_line and next_filled_line hand out
 * lines from 1 on, and split_fields, parse_component and parse_rgb turn their fields into colours.
 * text_format sorts a file by its first filled line alone, testing the JASC and GIMP headers
 * first, then a paint.net comment or AARRGGBB, then RRGGBB. Messages come from at_line and shown,
 * so they carry the line's number and a short printable excerpt. Every line and field is a view
 * into the caller's bytes, which must outlive it.
 */
#include "formats/text.h"

namespace formats {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
// Excerpts keep the first 24 bytes, then "...".
constexpr size_t shown_length = 24;

// DOS editors end a file with Ctrl-Z, some pad it with NUL bytes after that.
bool dos_leftover(char c) {
    return c == '\x1A' || c == '\0';
}

std::string_view as_text(bytes_in in) {
    std::string_view text(reinterpret_cast<const char*>(in.data()), in.size());
    // substr clamps, so a file shorter than three bytes is compared without harm.
    if (text.substr(0, byte_order_mark.size()) == byte_order_mark)
        text.remove_prefix(byte_order_mark.size());
    // Every trailing Ctrl-Z or NUL goes: "FF0000\n\x1A\0\0" ends at its "\n".
    while (!text.empty() && dos_leftover(text.back()))
        text.remove_suffix(1);
    return text;
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// count bytes written as 2 * count hexadecimal digits.
bool parse_hex_bytes(std::string_view text, uint8_t* out, size_t count) {
    // The length must be exact, so a trailing blank or extra digit fails; callers pass trimmed
    // text.
    if (text.size() != 2 * count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        int high = hex_digit(text[2 * i]), low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // "A0" gives 10 * 16 + 0 = 160.
        out[i] = uint8_t(high * 16 + low);
    }
    return true;
}

} // namespace

bool parse_hex_colour(std::string_view text, colour& out) {
    // At most one leading '#' is dropped; "#12AB" is then too short and false.
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    uint8_t v[3];
    if (!parse_hex_bytes(text, v, 3))
        return false;
    out = {v[0], v[1], v[2]};
    return true;
}

// Eight digits, alpha first and with no '#': "80FF0000" gives alpha 128 and pure red.
bool parse_argb(std::string_view text, colour& out, uint8_t& alpha) {
    uint8_t v[4];
    if (!parse_hex_bytes(text, v, 4))
        return false;
    alpha = v[0];
    out = {v[1], v[2], v[3]};
    return true;
}

bool jasc_header(std::string_view trimmed) {
    return trimmed == "JASC-PAL";
}

// GIMP itself takes any first line that begins so.
bool gimp_header(std::string_view trimmed) {
    // substr clamps, so a shorter line simply compares unequal; "GIMP Palette v2" is accepted.
    return trimmed.substr(0, 12) == "GIMP Palette";
}

bool txt_comment(std::string_view trimmed) {
    if (trimmed.empty() || trimmed.front() != ';')
        return false;
    // Tabs and bytes from 0x80 up (UTF-8 text) pass; the cast keeps high bytes from reading as
    // negative.
    for (char c : trimmed)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return false;
    return true;
}

std::optional<format> text_format(bytes_in in) {
    line_reader lines = read_lines(in);
    text_line first;
    if (!next_filled_line(lines, first))
        return std::nullopt;
    std::string_view line = first.text;
    colour c;
    uint8_t alpha;
    if (jasc_header(line))
        return format::jasc;
    if (gimp_header(line))
        return format::gpl;
    // Exactly eight hex digits make txt and exactly six (with or without '#') make hex, so the two
    // tests cannot both match one line.
    if (txt_comment(line) || parse_argb(line, c, alpha))
        return format::txt;
    if (parse_hex_colour(line, c))
        return format::hex;
    return std::nullopt;
}

line_reader read_lines(bytes_in in) {
    return {as_text(in), 0};
}

bool next_line(line_reader& lines, text_line& line) {
    std::string_view& rest = lines.rest;
    if (rest.empty())
        return false;
    size_t end = rest.find_first_of("\r\n");
    // The count is raised before use, so the first line is 1; the line's text excludes its end.
    line = {++lines.number, rest.substr(0, end)};
    if (end == std::string_view::npos) {
        // A last line without an end; a line end at the very end leaves rest empty, so no extra
        // empty line follows.
        rest = {};
        return true;
    }
    // A CR and an LF together, in either order, are one line end.
    bool pair = end + 1 < rest.size() && (rest[end + 1] == '\r' || rest[end + 1] == '\n') &&
                rest[end + 1] != rest[end];
    rest.remove_prefix(end + (pair ? 2 : 1));
    return true;
}

bool next_filled_line(line_reader& lines, text_line& line) {
    while (next_line(lines, line)) {
        // Blank lines are skipped but still counted, so the number matches the file's own lines.
        line.text = trim(line.text);
        if (!line.text.empty())
            return true;
    }
    return false;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Fields past first.size() are counted but not stored, so a caller sees extra ones: "1 2 3 4" with
// room for three stores "1", "2", "3" and returns 4.
size_t split_fields(std::string_view line, std::span<std::string_view> first) {
    size_t count = 0, i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i]))
            ++i;
        size_t start = i;
        while (i < line.size() && !blank(line[i]))
            ++i;
        if (i > start) {
            if (count < first.size())
                first[count] = line.substr(start, i - start);
            ++count;
        }
    }
    return count;
}

bool parse_component(std::string_view field, uint8_t& value) {
    size_t count = 0;
    // Only digits are taken: no sign, no blanks, and leading zeros allowed ("007" is 7).
    if (!parse_count(field, 255, count))
        return false;
    value = uint8_t(count);
    return true;
}

bool parse_count(std::string_view field, size_t limit, size_t& value) {
    if (field.empty())
        return false;
    size_t v = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return false;
        // The limit is checked after each digit, so "256" fails at its third digit and a long run
        // of digits stops before it can overflow.
        v = v * 10 + size_t(c - '0');
        if (v > limit)
            return false;
    }
    value = v;
    return true;
}

std::string shown(std::string_view text) {
    std::string out = "'";
    for (size_t i = 0; i < text.size() && i < shown_length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Control bytes, DEL and every byte from 0x80 up show as '?'.
        out += c >= 0x20 && c < 0x7F ? char(c) : '?';
    }
    if (text.size() > shown_length)
        out += "...";
    return out + "'";
}

std::string clean_name(std::string_view text) {
    std::string out;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        // Control bytes and DEL become blanks, which trim then drops at the ends; blanks inside
        // the name stay.
        out += u < 0x20 || u == 0x7F ? ' ' : c;
    }
    // trim returns a view into out, so it is copied into a new string before out goes.
    return std::string(trim(out));
}

std::string at_line(const text_line& line, const std::string& what) {
    return "line " + std::to_string(line.number) + ": " + what;
}

bool parse_rgb(const text_line& line, std::span<const std::string_view> fields, colour& out,
               std::string& error) {
    // Fields after the third are not looked at here.
    if (fields.size() < 3) {
        error = at_line(line, "a colour needs three components: " + shown(line.text));
        return false;
    }
    uint8_t v[3];
    for (int i = 0; i < 3; ++i) {
        if (!parse_component(fields[size_t(i)], v[i])) {
            error = at_line(line, shown(fields[size_t(i)]) + " is not a component from 0 to 255");
            return false;
        }
    }
    out = {v[0], v[1], v[2]};
    return true;
}

} // namespace formats
