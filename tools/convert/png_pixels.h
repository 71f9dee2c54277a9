// The platform's PNG decoder, which gives a strip's pixels to the formats library (formats/ decodes
// no image itself): libpng on Linux, the Windows Imaging Component in the exe, none where the
// build had no libpng.
#pragma once

#include <cstdint>
#include <string>

#include "formats/image.h"

namespace convert {

// The decoder for formats::file_in; null where this build has none (a strip is then refused).
const formats::image_decoder* png_decoder();

// The width and height a PNG's header declares, from the bytes alone, refused when not a PNG
// or above formats::image_pixel_limit: both decoders ask this before anything is allocated for
// pixels, so a small file that declares a huge image costs nothing and is refused the same way
// on every platform.
bool png_declared_size(formats::bytes_in png, uint32_t& width, uint32_t& height,
                       std::string& error);

} // namespace convert
