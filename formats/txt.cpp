// paint.net palette: lines that begin with ';' are comments, every other line that is not blank is
// one colour written AARRGGBB in hexadecimal. A comment is text: a control byte in one is damage,
// or binary data. paint.net keeps 96 colours; other programs write more, so the first 256 are kept
// and all counted. The viewer has no alpha: an alpha other than FF is dropped, and said. Written
// with CRLF, as paint.net writes it.
#include <string_view>
#include <utility>

#include "formats/formats.h"
#include "formats/text.h"

namespace formats {
namespace {

constexpr uint8_t opaque = 0xFF;
// The comment this file's writer names the palette in, read back so that a name survives.
constexpr std::string_view name_comment = "; Palette:";

// The kept colours whose alpha is dropped: how many, and the first few of them.
struct translucent {
    static constexpr size_t shown = 8;
    size_t entries[shown] = {};
    size_t count = 0;
};

void note_alpha(palette& p, const translucent& t) {
    if (t.count == 0)
        return;
    std::string list;
    for (size_t i = 0; i < t.count && i < translucent::shown; ++i)
        list += (i ? ", " : "") + std::to_string(t.entries[i]);
    if (t.count > translucent::shown)
        list += ", ...";
    bool one = t.count == 1;
    p.notes.push_back(std::to_string(t.count) + (one ? " colour has" : " colours have") +
                      " an alpha other than FF (" + (one ? "entry " : "entries ") + list +
                      "): alpha is dropped");
}

} // namespace

bool read_txt(bytes_in in, palette& out, std::string& error) {
    palette p;
    translucent dropped;
    line_reader lines = read_lines(in);
    text_line line;
    while (next_filled_line(lines, line)) {
        if (line.text.front() == ';') {
            if (txt_comment(line.text)) {
                if (p.name.empty() && line.text.starts_with(name_comment))
                    p.name = clean_name(trim(line.text.substr(name_comment.size())));
                continue;
            }
            error = at_line(line, "a comment holds control bytes: " + shown(line.text));
            return false;
        }
        colour c;
        uint8_t alpha = opaque;
        if (!parse_argb(line.text, c, alpha)) {
            error = at_line(line, shown(line.text) + " is not a colour written AARRGGBB");
            return false;
        }
        if (alpha != opaque && p.colours.size() < max_colours) {
            if (dropped.count < translucent::shown)
                dropped.entries[dropped.count] = p.colours.size();
            ++dropped.count;
        }
        add_colour(p, c);
    }
    if (p.found == 0) {
        error = "no colours in the file";
        return false;
    }
    note_alpha(p, dropped);
    out = std::move(p);
    return true;
}

bytes_out write_txt(const palette& p) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "; paint.net Palette File\r\n";
    std::string name = clean_name(p.name);
    if (!name.empty())
        text += "; Palette: " + name + "\r\n";
    for (const colour& c : p.colours) {
        text += "FF";
        for (uint8_t v : {c.r, c.g, c.b}) {
            text += digits[v >> 4];
            text += digits[v & 15];
        }
        text += "\r\n";
    }
    return bytes_out(text.begin(), text.end());
}

} // namespace formats
