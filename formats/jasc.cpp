// JASC-PAL text: "JASC-PAL", "0100", the colour count, then one "r g b" line per colour. The count
// must match the colour lines there: a file that says more or fewer is damaged. Written with CRLF,
// as Paint Shop Pro writes it.
#include "formats/formats.h"
#include "formats/text.h"

namespace formats {
namespace {

// No real palette comes near this; a larger count is a damaged or hostile file.
constexpr size_t count_limit = 65536;

} // namespace

bool read_jasc(bytes_in in, palette& out, std::string& error) {
    std::vector<text_line> lines = split_lines(in);
    while (!lines.empty() && trim(lines.back().text).empty())
        lines.pop_back();
    if (lines.empty() || trim(lines[0].text) != "JASC-PAL") {
        error = "not a JASC-PAL file: the first line is not 'JASC-PAL'";
        return false;
    }
    if (lines.size() < 2 || trim(lines[1].text) != "0100") {
        error = "line 2: the JASC-PAL version is not '0100'";
        return false;
    }
    size_t count = 0;
    if (lines.size() < 3 || !parse_count(trim(lines[2].text), count_limit, count) || count == 0) {
        error = "line 3: " + (lines.size() < 3 ? std::string("no colour count")
                                               : shown(lines[2].text) +
                                                     " is not a colour count from 1 to 65536");
        return false;
    }
    size_t there = lines.size() - 3;
    if (there != count) {
        error = "the file says " + std::to_string(count) + " colours but holds " +
                std::to_string(there) + " colour lines";
        return false;
    }
    palette p;
    for (size_t i = 3; i < lines.size(); ++i) {
        std::vector<std::string_view> fields = split_fields(lines[i].text);
        if (fields.size() != 3) {
            error = at_line(lines[i], "a colour is three components: " + shown(lines[i].text));
            return false;
        }
        colour c;
        if (!parse_rgb(lines[i], fields, c, error))
            return false;
        add_colour(p, c);
    }
    out = p;
    return true;
}

bytes_out write_jasc(const palette& p) {
    std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(p.colours.size()) + "\r\n";
    for (const colour& c : p.colours)
        text +=
            std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + "\r\n";
    return bytes_out(text.begin(), text.end());
}

} // namespace formats
