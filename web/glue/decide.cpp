// The page's one call before a run on a file the user chose, dropped or fetched: what the viewer
// gets for it, decided by the formats library as quarnel-convert --view decides, from the file's
// name and bytes. The page reads the answer through the calls after it.
//
// A truecolour or grey PNG is a strip whose pixels only the browser can decode, and decoding there
// is asynchronous: the decision then answers "pixels wanted" with the size the header declares;
// the page decodes, hands the pixels over and asks again.
//
// Nothing here may abort the page: every exception (bad_alloc first of all) is caught and becomes
// a message.
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <emscripten.h>

#include "formats/decision.h"
#include "formats/png_header.h"

namespace {

constexpr int result_as_is = 0;
constexpr int result_converted = 1;
constexpr int result_pixels_wanted = 2;
constexpr int result_refused = -1;
constexpr int result_failed = -2;

std::vector<uint8_t> decided;
std::string note;

// The strip's pixels as the page decoded them, or why it could not.
enum class pixels_state { none, given, failed };
pixels_state pixels = pixels_state::none;
formats::rgba_image image;
std::string pixels_error;
uint32_t wanted_width = 0, wanted_height = 0;
bool wanted = false;
bool file_cut = false; // a cut file is refused whatever its pixels: none are asked for

// The library's decoder hook: the page's pixels where it has given them; otherwise the header's
// size is checked (a huge declared image is refused before the browser sees it) and the pixels
// are asked for.
bool page_pixels(formats::bytes_in png, formats::rgba_image& out, std::string& error) {
    uint32_t width = 0, height = 0;
    if (!formats::png_declared_size(png, width, height, error))
        return false;
    if (pixels == pixels_state::failed) {
        error = "the PNG cannot be decoded: " + pixels_error;
        return false;
    }
    if (pixels == pixels_state::given && image.width == width && image.height == height) {
        out = std::move(image);
        pixels = pixels_state::none;
        return true;
    }
    if (file_cut) {
        error = "the file is cut";
        return false;
    }
    wanted = true;
    wanted_width = width;
    wanted_height = height;
    error = "its pixels are not decoded yet";
    return false;
}

const formats::image_decoder decoder = page_pixels;

int decide(const char* name, const uint8_t* data, int size, int cut) {
    decided.clear();
    note.clear();
    wanted = false;
    file_cut = cut != 0;
    formats::file_in file{name ? name : "", formats::bytes_in(data, size > 0 ? size_t(size) : 0),
                          cut != 0, &decoder};
    formats::viewer_file result =
        formats::decide_for_viewer(file, std::nullopt, formats::depth_rule::shift);
    if (wanted)
        return result_pixels_wanted;
    decided = std::move(result.bytes);
    if (result.refused) {
        // As quarnel-convert words it, the file's name first.
        note = std::string(name ? name : "") +
               (result.why == formats::refusal::too_large ? " is " : ": ") + result.reason;
        return result_refused;
    }
    note = result.done;
    for (const std::string& line : result.notes)
        note += (note.empty() ? "" : "; ") + line;
    return result.converted ? result_converted : result_as_is;
}

} // namespace

extern "C" {

// No more than this many bytes of a file count; the page reads one more to know it was cut.
EMSCRIPTEN_KEEPALIVE int quarnel_input_limit() {
    return int(formats::input_limit);
}

// What the viewer gets for the file NAME (UTF-8) of SIZE bytes at DATA, cut when the file held
// more than quarnel_input_limit() bytes. 0: the bytes at quarnel_converted() are the file as it
// is; 1: converted to the viewer's 6-bit file; 2: a strip's pixels are wanted, of the size
// quarnel_wanted_width() x quarnel_wanted_height() (give them with quarnel_pixels, or say why not
// with quarnel_pixels_failed, then ask again); -1: refused; -2: the decision itself failed. The
// note (what was done, guessed or lost, or why not) is at quarnel_conversion_note().
EMSCRIPTEN_KEEPALIVE int quarnel_convert(const char* name, const uint8_t* data, int size, int cut) {
    try {
        return decide(name, data, size, cut);
    } catch (const std::bad_alloc&) {
        note = "there is not enough memory to read this file";
    } catch (const std::exception& e) {
        note = std::string("the file could not be read: ") + e.what();
    } catch (...) {
        note = "the file could not be read";
    }
    decided.clear();
    return result_failed;
}

EMSCRIPTEN_KEEPALIVE int quarnel_wanted_width() {
    return int(wanted_width);
}

EMSCRIPTEN_KEEPALIVE int quarnel_wanted_height() {
    return int(wanted_height);
}

// Room for the strip's decoded pixels, 8-bit RGBA row by row, which the page fills before it asks
// again; null when the size is not the one wanted or there is no memory for it.
EMSCRIPTEN_KEEPALIVE uint8_t* quarnel_pixels(int width, int height) {
    if (uint32_t(width) != wanted_width || uint32_t(height) != wanted_height || width <= 0 ||
        height <= 0)
        return nullptr;
    try {
        image.width = uint32_t(width);
        image.height = uint32_t(height);
        image.rgba.assign(size_t(width) * size_t(height) * 4, 0);
        pixels = pixels_state::given;
        return image.rgba.data();
    } catch (...) {
        image = formats::rgba_image{};
        pixels = pixels_state::none;
        return nullptr;
    }
}

// The browser could not decode the strip: WHY (UTF-8) is said in the refusal.
EMSCRIPTEN_KEEPALIVE void quarnel_pixels_failed(const char* why) {
    try {
        image = formats::rgba_image{};
        pixels_error = why ? why : "";
        pixels = pixels_state::failed;
    } catch (...) {
        pixels = pixels_state::failed;
    }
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
