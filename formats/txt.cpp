// PLACEHOLDER: replaced by the txt reader
#include "formats/formats.h"

namespace formats {

bool read_txt(bytes_in, palette&, std::string& error) {
    error = "txt: not read yet";
    return false;
}

bytes_out write_txt(const palette&) {
    return {};
}

} // namespace formats
