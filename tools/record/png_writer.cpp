/*
 * Writes a picture as an 8-bit palette PNG into a byte vector through libpng's custom write and
 * error callbacks. The sink gives both callbacks the caller's out and error. report_error stores
 * libpng's message and longjmps back to the setjmp in EncodePng, which frees libpng's structures
 * and empties the partial output.
 */
#include "tools/record/png_writer.h"

#include <csetjmp>

#include <png.h>

namespace record {
namespace {

struct sink {
    std::vector<uint8_t>* out;
    std::string* error;
};

void write_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* to = static_cast<sink*>(png_get_io_ptr(png));
    to->out->insert(to->out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

void report_error(png_structp png, png_const_charp message) {
    auto* to = static_cast<sink*>(png_get_error_ptr(png));
    *to->error = message;
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

} // namespace

bool EncodePng(const picture& shown, int scale, const std::string& title, std::vector<uint8_t>& out,
               std::string& error) {
    out.clear();
    // The picture must hold at least a whole mode_width x mode_height frame of indexes; any extra
    // bytes are ignored.
    if (!shown.pixels || shown.pixels->size() < size_t(memory::mode_width) * memory::mode_height) {
        error = "no picture";
        return false;
    }
    const int width = memory::mode_width * scale;
    const int height = memory::mode_height * scale;
    std::vector<png_byte> row(static_cast<size_t>(width));
    png_color colours[256];
    for (int n = 0; n < 256; ++n)
        colours[n] =
            png_color{shown.colours[n].peRed, shown.colours[n].peGreen, shown.colours[n].peBlue};
    png_text text[1] = {};
    text[0].compression = PNG_TEXT_COMPRESSION_NONE;
    text[0].key = const_cast<char*>("Title");
    text[0].text = const_cast<char*>(title.c_str());

    sink to{&out, &error};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &to, report_error, ignore_warning);
    if (!png) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // A failed info allocation and a later longjmp both land here. Only the longjmp path leaves a
    // message, so an empty error means memory ran out.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        out.clear();
        if (error.empty())
            error = "out of memory";
        return false;
    }
    png_set_write_fn(png, &to, write_bytes, flush_nothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    if (!title.empty())
        png_set_text(png, info, text, 1);
    png_write_info(png, info);
    const BYTE* pixels = shown.pixels->data();
    // Scaling is nearest-neighbour, so scale must be at least 1. With scale 3, output row 7 reads
    // source row 2, and output column 5 reads index 1 of that row.
    for (int y = 0; y < height; ++y) {
        const BYTE* source = pixels + size_t(y / scale) * memory::mode_width;
        for (int x = 0; x < width; ++x)
            row[size_t(x)] = source[x / scale];
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace record
