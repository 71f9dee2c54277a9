// PLACEHOLDER: replaced by the pcx reader
#include "formats/formats.h"

namespace formats {

bool read_pcx(bytes_in, palette&, std::string& error) {
    error = "pcx: not read yet";
    return false;
}

} // namespace formats
