// One colour per line as six hexadecimal digits, RRGGBB, with or without a leading '#', as
// palette sites publish them. Blank lines are allowed; anything else is an error.
#include "tools/convert/formats.h"
#include "tools/convert/text.h"

namespace convert {
namespace {

// The digit's value 0..15, or -1 for any other character; the caller then treats the text as not a
// colour.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool parse_hex_colour(std::string_view text, colour& out) {
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    // Exactly six digits must follow an optional '#': "#1A2b3C" reads as 26, 43, 60, while "#abc"
    // and "1a2b3c4" fail.
    if (text.size() != 6)
        return false;
    uint8_t v[3];
    for (size_t i = 0; i < 3; ++i) {
        int high = hex_digit(text[2 * i]), low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // Two digits make one component: "ff" gives 15 * 16 + 15 = 255.
        v[i] = uint8_t(high * 16 + low);
    }
    out = {v[0], v[1], v[2]};
    return true;
}

} // namespace

bool read_hex(bytes_in in, palette& out, std::string& error) {
    // Built in a local palette, so out is left as it was when any line fails.
    palette p;
    for (const text_line& line : split_lines(in)) {
        std::string_view text = trim(line.text);
        if (text.empty())
            continue;
        colour c;
        if (!parse_hex_colour(text, c)) {
            error = at_line(line, shown(text) + " is not a colour written RRGGBB");
            return false;
        }
        add_colour(p, c);
    }
    // A file of blank lines only is refused.
    if (p.found == 0) {
        error = "no colours in the file";
        return false;
    }
    out = p;
    return true;
}

bytes_out write_hex(const palette& p) {
    static const char digits[] = "0123456789abcdef";
    bytes_out out;
    // Lower-case digits, no '#', one line per colour in p.colours, each ending in a newline: 255,
    // 0, 16 gives "ff0010".
    for (const colour& c : p.colours) {
        for (uint8_t v : {c.r, c.g, c.b}) {
            out.push_back(uint8_t(digits[v >> 4]));
            out.push_back(uint8_t(digits[v & 15]));
        }
        out.push_back('\n');
    }
    return out;
}

} // namespace convert
