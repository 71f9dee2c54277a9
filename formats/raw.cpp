// 768 bytes of 8-bit components, 256 x (r, g, b), no header.
#include "formats/bytes.h"
#include "formats/formats.h"

namespace formats {

bool read_raw(bytes_in in, palette& out, std::string& error) {
    if (in.size() != table_bytes) {
        error = "a raw palette is 768 bytes; this file has " + size_text(in.size());
        return false;
    }
    out = palette{read_triplets(in, max_colours), 8, max_colours, "", {}, {}};
    return true;
}

bytes_out write_raw(const palette& p) {
    return table_of(p);
}

} // namespace formats
