// GIMP palette: "GIMP Palette", then optional "Name:" and "Columns:" lines, '#' comments, blank
// lines, and one "r g b" line per colour with an optional colour name after the components.
#include <cstdio>
#include <utility>

#include "formats/formats.h"
#include "formats/text.h"

namespace formats {
namespace {

constexpr std::string_view name_key = "Name:";
constexpr std::string_view columns_key = "Columns:";

} // namespace

bool read_gpl(bytes_in in, palette& out, std::string& error) {
    line_reader lines = read_lines(in);
    text_line line;
    if (!next_filled_line(lines, line) || !gimp_header(line.text)) {
        error = "not a GIMP palette: the first line is not 'GIMP Palette'";
        return false;
    }
    palette p;
    while (next_filled_line(lines, line)) {
        std::string_view text = line.text;
        if (text.front() == '#')
            continue;
        if (text.substr(0, name_key.size()) == name_key) {
            p.name = clean_name(text.substr(name_key.size()));
            continue;
        }
        if (text.substr(0, columns_key.size()) == columns_key)
            continue; // how GIMP lays the colours out; nothing the palette needs
        std::string_view fields[3];
        size_t found = split_fields(text, fields);
        colour c;
        if (!parse_rgb(line, std::span(fields, found < 3 ? found : 3), c, error))
            return false;
        if (p.colours.size() < max_colours) {
            // The colour's own name is the rest of the line; only the kept colours' are kept.
            size_t end = size_t(fields[2].data() + fields[2].size() - text.data());
            p.names.reserve(max_colours);
            p.names.resize(p.colours.size());
            p.names.push_back(clean_name(trim(text.substr(end))));
        }
        add_colour(p, c);
    }
    if (p.found == 0) {
        error = "no colours in the file";
        return false;
    }
    out = std::move(p);
    return true;
}

bytes_out write_gpl(const palette& p) {
    std::string text = "GIMP Palette\n";
    std::string name = clean_name(p.name);
    if (!name.empty())
        text += "Name: " + name + "\n";
    text += "Columns: 16\n#\n";
    for (size_t i = 0; i < p.colours.size(); ++i) {
        char line[48];
        const colour& c = p.colours[i];
        std::snprintf(line, sizeof line, "%3d %3d %3d\t", c.r, c.g, c.b);
        std::string name = i < p.names.size() ? clean_name(p.names[i]) : "";
        text += line + (name.empty() ? "Index " + std::to_string(i) : name) + "\n";
    }
    return bytes_out(text.begin(), text.end());
}

} // namespace formats
