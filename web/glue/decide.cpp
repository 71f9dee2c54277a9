// The page's one call before a run on a file the user chose or dropped: what the viewer gets for
// it, decided by the formats library as quarnel-convert --view decides. The page reads the answer
// through the calls after it.
#include <cstdint>
#include <string>
#include <vector>

#include <emscripten.h>

#include "formats/decision.h"

namespace {

std::vector<uint8_t> decided;
std::string note;

} // namespace

extern "C" {

// 0: the bytes at quarnel_converted() are the file as it is; 1: converted to the viewer's 6-bit
// file; -1: refused, the reason in quarnel_conversion_note(). What was done or guessed is in
// quarnel_conversion_note() for 0 and 1.
EMSCRIPTEN_KEEPALIVE int quarnel_convert(const uint8_t* data, int size) {
    formats::file_in file{"", formats::bytes_in(data, size > 0 ? size_t(size) : 0), false, nullptr};
    formats::viewer_file result =
        formats::decide_for_viewer(file, std::nullopt, formats::depth_rule::shift);
    decided = std::move(result.bytes);
    note = result.refused ? result.reason : result.done;
    for (const std::string& line : result.notes)
        note += (note.empty() ? "" : "; ") + line;
    return result.refused ? -1 : result.converted ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* quarnel_converted() {
    return decided.data();
}

EMSCRIPTEN_KEEPALIVE int quarnel_converted_size() {
    return int(decided.size());
}

EMSCRIPTEN_KEEPALIVE const char* quarnel_conversion_note() {
    return note.c_str();
}

} // extern "C"
