// One colour per line as six hexadecimal digits, RRGGBB, with or without a leading '#', as
// palette sites publish them. Blank lines are allowed; anything else is an error.
#include "formats/formats.h"
#include "formats/text.h"

namespace formats {

bool read_hex(bytes_in in, palette& out, std::string& error) {
    palette p;
    line_reader lines = read_lines(in);
    text_line line;
    while (next_filled_line(lines, line)) {
        colour c;
        if (!parse_hex_colour(line.text, c)) {
            error = at_line(line, shown(line.text) + " is not a colour written RRGGBB");
            return false;
        }
        add_colour(p, c);
    }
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
    for (const colour& c : p.colours) {
        for (uint8_t v : {c.r, c.g, c.b}) {
            out.push_back(uint8_t(digits[v >> 4]));
            out.push_back(uint8_t(digits[v & 15]));
        }
        out.push_back('\n');
    }
    return out;
}

} // namespace formats
