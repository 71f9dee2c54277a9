// A build without libpng: no decoder, so a strip is refused with the library's own reason.
#include "tools/convert/png_pixels.h"

namespace convert {

const formats::image_decoder* png_decoder() {
    return nullptr;
}

} // namespace convert
