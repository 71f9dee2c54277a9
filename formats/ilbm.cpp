// PLACEHOLDER: replaced by the ilbm reader
#include "formats/formats.h"

namespace formats {

bool read_ilbm(bytes_in, palette&, std::string& error) {
    error = "ilbm: not read yet";
    return false;
}

} // namespace formats
