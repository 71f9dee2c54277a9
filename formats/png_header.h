// What a PNG's header declares, from the bytes alone. Every decoder of strip pixels (libpng, the
// Windows Imaging Component, the browser) asks this before anything is allocated for pixels, so a
// small file that declares a huge image costs nothing and is refused the same way everywhere.
#pragma once

#include <cstdint>
#include <string>

#include "formats/palette.h"

namespace formats {

// The width and height in the IHDR chunk; false with a one-line reason when the bytes are not a
// PNG, declare an empty image or more than image_pixel_limit pixels.
bool png_declared_size(bytes_in png, uint32_t& width, uint32_t& height, std::string& error);

} // namespace formats
