// The platform's PNG decoder, which gives a strip's pixels to the formats library (formats/ decodes
// no image itself): libpng on Linux, the Windows Imaging Component in the exe, none where the
// build had no libpng.
#pragma once

#include "formats/image.h"

namespace convert {

// The decoder for formats::file_in; null where this build has none (a strip is then refused).
const formats::image_decoder* png_decoder();

} // namespace convert
