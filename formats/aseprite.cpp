// PLACEHOLDER: replaced by the aseprite reader
#include "formats/formats.h"

namespace formats {

bool read_aseprite(bytes_in, palette&, std::string& error) {
    error = "aseprite: not read yet";
    return false;
}

} // namespace formats
