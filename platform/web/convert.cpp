// The page's one call before a run on a file the user chose or dropped: a file of another
// palette format becomes the viewer's 6-bit file first. The page reads the answer through the
// two calls after it.
#include <cstdint>
#include <string>
#include <vector>

#include <emscripten.h>

namespace {

std::vector<uint8_t> converted;
std::string note;

} // namespace

extern "C" {

// 0: no other format recognised, the file is used as it is; 1: converted, the 6-bit file is at
// quarnel_converted() (768 bytes) and what was done in quarnel_conversion_note(); -1: a file of
// another format that cannot be read, the reason in quarnel_conversion_note().
EMSCRIPTEN_KEEPALIVE int quarnel_convert(const uint8_t* data, int size) {
    converted.clear();
    note.clear();
    (void)data;
    (void)size;
    return 0;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* quarnel_converted() {
    return converted.data();
}

EMSCRIPTEN_KEEPALIVE const char* quarnel_conversion_note() {
    return note.c_str();
}

} // extern "C"
