// PLACEHOLDER: replaced by the strip rule
#include "formats/formats.h"

namespace formats {

bool read_strip(const rgba_image&, palette&, std::string& error) {
    error = "strip: not read yet";
    return false;
}

} // namespace formats
