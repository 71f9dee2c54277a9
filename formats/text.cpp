#include "formats/text.h"

namespace formats {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr size_t shown_length = 24;

std::string_view as_text(bytes_in in) {
    std::string_view text(reinterpret_cast<const char*>(in.data()), in.size());
    if (text.substr(0, byte_order_mark.size()) == byte_order_mark)
        text.remove_prefix(byte_order_mark.size());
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
    if (text.size() != 2 * count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        int high = hex_digit(text[2 * i]), low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        out[i] = uint8_t(high * 16 + low);
    }
    return true;
}

} // namespace

bool parse_hex_colour(std::string_view text, colour& out) {
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    uint8_t v[3];
    if (!parse_hex_bytes(text, v, 3))
        return false;
    out = {v[0], v[1], v[2]};
    return true;
}

bool parse_argb(std::string_view text, colour& out, uint8_t& alpha) {
    uint8_t v[4];
    if (!parse_hex_bytes(text, v, 4))
        return false;
    alpha = v[0];
    out = {v[1], v[2], v[3]};
    return true;
}

std::optional<format> text_format(bytes_in in) {
    if (starts_with_text(in, "JASC-PAL"))
        return format::jasc;
    if (starts_with_text(in, "GIMP Palette"))
        return format::gpl;
    std::string_view text = as_text(in);
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return std::nullopt;
    std::string_view line = trim(text.substr(start, text.find_first_of("\r\n", start) - start));
    colour c;
    uint8_t alpha;
    if (line.front() == ';' || parse_argb(line, c, alpha))
        return format::txt;
    if (parse_hex_colour(line, c))
        return format::hex;
    return std::nullopt;
}

std::vector<text_line> split_lines(bytes_in in) {
    std::string_view text = as_text(in);
    std::vector<text_line> lines;
    size_t start = 0, number = 1;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back({number, text.substr(start)});
            break;
        }
        lines.push_back({number++, text.substr(start, end - start)});
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i]))
            ++i;
        size_t start = i;
        while (i < line.size() && !blank(line[i]))
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

bool starts_with_text(bytes_in in, std::string_view prefix) {
    return as_text(in).substr(0, prefix.size()) == prefix;
}

bool parse_component(std::string_view field, uint8_t& value) {
    size_t count = 0;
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
        out += u < 0x20 || u == 0x7F ? ' ' : c;
    }
    return std::string(trim(out));
}

std::string at_line(const text_line& line, const std::string& what) {
    return "line " + std::to_string(line.number) + ": " + what;
}

bool parse_rgb(const text_line& line, const std::vector<std::string_view>& fields, colour& out,
               std::string& error) {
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
