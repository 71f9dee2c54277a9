// The page's "Save as": the palette the viewer was given (its 768-byte 6-bit file) written in
// another format, as quarnel-convert writes it from that file: the same writers, depth rule and
// loss notes, and the palette named after the file as the tool names it after its input.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <emscripten.h>

#include "formats/conversion.h"
#include "formats/formats.h"
#include "formats/path.h"

namespace {

formats::bytes_out saved;
std::string notes;

// One line each, as quarnel-convert says them after its name.
void set_notes(const std::vector<std::string>& lines) {
    notes.clear();
    for (const std::string& line : lines)
        notes += (notes.empty() ? "" : "\n") + line;
}

int refuse(const std::string& reason) {
    saved.clear();
    notes = reason;
    return -1;
}

} // namespace

extern "C" {

// The viewer's file at data written as format_name (a name as --to takes it), with depth 0 for
// shift and 1 for scale; file_name is the name the palette was opened as. Returns the size of the
// bytes at quarnel_saved(), their loss notes in quarnel_save_notes(); or -1 with the reason there.
EMSCRIPTEN_KEEPALIVE int quarnel_save(const uint8_t* data, int size, const char* format_name,
                                      int depth, const char* file_name) {
    std::optional<formats::format> to = formats::format_from_name(format_name);
    if (!to || !formats::writable(*to))
        return refuse(std::string("no writer for the format '") + format_name + "'");
    if (depth != 0 && depth != 1)
        return refuse("the depth rule is shift or scale");
    formats::palette shown;
    std::string error;
    if (!formats::read_vga(formats::bytes_in(data, size > 0 ? size_t(size) : 0), shown, error))
        return refuse(error);
    formats::conversion done = formats::convert_palette(
        shown, *to, depth ? formats::depth_rule::scale : formats::depth_rule::shift,
        std::string(formats::base_name(file_name)));
    saved = std::move(done.bytes);
    set_notes(done.losses);
    return int(saved.size());
}

EMSCRIPTEN_KEEPALIVE const uint8_t* quarnel_saved() {
    return saved.data();
}

EMSCRIPTEN_KEEPALIVE const char* quarnel_save_notes() {
    return notes.c_str();
}

} // extern "C"
