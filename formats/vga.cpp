// The viewer's own file: 768 bytes, 256 x (r, g, b), 6-bit components. A byte above 63 is kept as
// it is: the viewer shows such an entry black, and the converter says so.
#include "formats/bytes.h"
#include "formats/formats.h"

namespace formats {

bool read_vga(bytes_in in, palette& out, std::string& error) {
    if (in.size() != table_bytes) {
        error = "a vga palette is 768 bytes; this file has " + size_text(in.size());
        return false;
    }
    out = palette{read_triplets(in, max_colours), 6, max_colours, "", {}, {}};
    return true;
}

bytes_out write_vga(const palette& p) {
    return table_of(p);
}

} // namespace formats
