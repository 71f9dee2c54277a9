// Decoded pixels, for the formats whose colours are an image's pixels (the strip). The library
// decodes no image itself: each platform hands it pixels from its own decoder (libpng natively,
// the Windows Imaging Component in the exe, the browser's in the page).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/palette.h"

namespace formats {

// 8-bit red, green, blue and alpha, row by row, no padding.
struct rgba_image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// The most pixels a decoder may produce: a palette strip is a few hundred thousand at most, and a
// file of a few kilobytes can declare billions. A decoder refuses a larger image from its header,
// before it allocates anything for the pixels.
constexpr uint64_t image_pixel_limit = uint64_t(1) << 22;

// Decodes a PNG into rgba; false with a one-line reason.
using image_decoder = std::function<bool(bytes_in png, rgba_image& out, std::string& error)>;

} // namespace formats
