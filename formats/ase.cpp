// PLACEHOLDER: replaced by the ase reader
#include "formats/formats.h"

namespace formats {

bool read_ase(bytes_in, palette&, std::string& error) {
    error = "ase: not read yet";
    return false;
}

bytes_out write_ase(const palette&) {
    return {};
}

} // namespace formats
