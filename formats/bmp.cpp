// PLACEHOLDER: replaced by the bmp reader
#include "formats/formats.h"

namespace formats {

bool read_bmp(bytes_in, palette&, std::string& error) {
    error = "bmp: not read yet";
    return false;
}

} // namespace formats
