// JASC-PAL text: "JASC-PAL", "0100", the colour count, then one "r g b" line per colour. The count
// must match the colour lines there: a file that says more or fewer is damaged. Written with CRLF,
// as Paint Shop Pro writes it.
#include "formats/formats.h"
#include "formats/text.h"

namespace formats {
namespace {

// No real palette comes near this; a larger count is a damaged or hostile file.
constexpr size_t count_limit = 65536;

// The colour lines: every line up to the last that is not blank (blank lines at the end are not
// colour lines; a blank line between colours is a damaged one).
size_t colour_lines(line_reader lines) {
    size_t seen = 0, there = 0;
    text_line line;
    while (next_line(lines, line)) {
        ++seen;
        if (!trim(line.text).empty())
            there = seen;
    }
    return there;
}

} // namespace

bool read_jasc(bytes_in in, palette& out, std::string& error) {
    line_reader lines = read_lines(in);
    text_line header, version, count_line;
    if (!next_filled_line(lines, header) || !jasc_header(header.text)) {
        error = "not a JASC-PAL file: the first line is not 'JASC-PAL'";
        return false;
    }
    if (!next_line(lines, version) || trim(version.text) != "0100") {
        error = at_line({header.number + 1, {}}, "the JASC-PAL version is not '0100'");
        return false;
    }
    size_t count = 0;
    bool has_count = next_line(lines, count_line) && !trim(count_line.text).empty();
    if (!has_count || !parse_count(trim(count_line.text), count_limit, count) || count == 0) {
        error = at_line({version.number + 1, {}}, has_count
                                                      ? shown(trim(count_line.text)) +
                                                            " is not a colour count from 1 to 65536"
                                                      : std::string("no colour count"));
        return false;
    }
    size_t there = colour_lines(lines);
    if (there != count) {
        error = "the file says " + std::to_string(count) + " colours but holds " +
                std::to_string(there) + " colour lines";
        return false;
    }
    palette p;
    text_line line;
    for (size_t i = 0; i < there && next_line(lines, line); ++i) {
        std::string_view fields[3];
        size_t found = split_fields(line.text, fields);
        if (found != 3) {
            error = at_line(line, "a colour is three components: " + shown(line.text));
            return false;
        }
        colour c;
        if (!parse_rgb(line, fields, c, error))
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
