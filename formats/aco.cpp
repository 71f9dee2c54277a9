// PLACEHOLDER: replaced by the aco reader
#include "formats/formats.h"

namespace formats {

bool read_aco(bytes_in, palette&, std::string& error) {
    error = "aco: not read yet";
    return false;
}

bytes_out write_aco(const palette&) {
    return {};
}

} // namespace formats
