// The page's one call before a run on a file the user chose or dropped: a palette of another
// format (tools/convert/) becomes the viewer's 6-bit file first. The page reads the answer
// through the calls after it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <emscripten.h>

#include "tools/convert/conversion.h"
#include "tools/convert/formats.h"

namespace {

std::vector<uint8_t> converted;
std::string note;

} // namespace

extern "C" {

// 0: the file is used as it is: the viewer's own file, or a 768-byte table the viewer reads as
// its own, or nothing the converter knows (the viewer shows what it makes of it). 1: converted,
// the 6-bit file at quarnel_converted() and what was done in quarnel_conversion_note(). -1: a
// file of another format that cannot be read, the reason in quarnel_conversion_note().
EMSCRIPTEN_KEEPALIVE int quarnel_convert(const uint8_t* data, int size) {
    converted.clear();
    note.clear();
    convert::bytes_in in(data, size > 0 ? size_t(size) : 0);
    std::string guess;
    std::optional<convert::format> found = convert::detect_format(in, guess);
    if (!found || *found == convert::format::vga || *found == convert::format::raw)
        return 0;
    convert::reading read;
    if (!convert::read_any(in, std::nullopt, read, note))
        return -1;
    convert::conversion done =
        convert::convert_palette(read.p, convert::format::vga, convert::depth_rule::shift, "");
    converted = std::move(done.bytes);
    note = std::string("converted from ") + convert::format_name(*found) + " (" +
           std::to_string(read.p.colours.size()) + " colours) to the viewer's 6-bit file";
    for (const std::string& loss : done.losses)
        note += "; " + loss;
    return 1;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* quarnel_converted() {
    return converted.data();
}

EMSCRIPTEN_KEEPALIVE int quarnel_converted_size() {
    return int(converted.size());
}

EMSCRIPTEN_KEEPALIVE const char* quarnel_conversion_note() {
    return note.c_str();
}

} // extern "C"
