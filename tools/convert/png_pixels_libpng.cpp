// The strip's pixels through libpng's own reading calls, from memory: every PNG kind expanded to
// 8-bit RGBA, with no gamma or colour management (the file's numbers are the palette's colours).
// The simplified API is not used because it treats 16-bit samples as linear and re-encodes them.
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

#include "formats/png_header.h"
#include "tools/convert/png_pixels.h"

namespace convert {
namespace {

// What the callbacks share with the decoding function. libpng's errors leave through longjmp,
// so the callbacks keep the message in a plain buffer and own nothing that needs destroying.
struct png_source {
    formats::bytes_in bytes;
    size_t at = 0;
    char message[160] = {};
};

void read_bytes(png_structp png, png_bytep into, size_t count) {
    auto* source = static_cast<png_source*>(png_get_io_ptr(png));
    if (count > source->bytes.size() - source->at)
        png_error(png, "the file ends before the image does");
    std::memcpy(into, source->bytes.data() + source->at, count);
    source->at += count;
}

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* source = static_cast<png_source*>(png_get_error_ptr(png));
    std::strncpy(source->message, message ? message : "unknown error", sizeof source->message - 1);
    png_longjmp(png, 1);
}

// Warnings (an odd ancillary chunk, a known-bad colour profile) do not change the pixels read.
void on_warning(png_structp, png_const_charp) {}

bool decode(formats::bytes_in bytes, formats::rgba_image& out, std::string& error) {
    out = formats::rgba_image{};
    uint32_t width = 0, height = 0;
    if (!formats::png_declared_size(bytes, width, height, error))
        return false;

    png_source source{bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "the PNG decoder could not start";
        return false;
    }
    // Declared before setjmp, so nothing with a destructor is made between it and the longjmp.
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        out = formats::rgba_image{};
        error = std::string("the PNG cannot be decoded: ") + source.message;
        return false;
    }
    png_set_read_fn(png, &source, read_bytes);
    // The pixel limit is the only size rule (libpng's own default refuses rows over a million).
    png_set_user_limits(png, formats::image_pixel_limit, formats::image_pixel_limit);
    png_read_info(png, info);
    // IHDR again as libpng read it, before png_read_update_info allocates its row buffers.
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height)
        png_error(png, "IHDR changed between two readings");

    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "the rows did not expand to 8-bit RGBA");

    out.width = width;
    out.height = height;
    out.rgba.resize(size_t(width) * height * 4);
    rows.resize(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = out.rgba.data() + size_t(y) * width * 4;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

const formats::image_decoder* png_decoder() {
    static const formats::image_decoder decoder = decode;
    return &decoder;
}

} // namespace convert
