// Adobe Color Table: 768 bytes of 8-bit colours, optionally followed by a big-endian colour count
// and a big-endian transparent index (0xFFFF for none). Written with the footer, so a table of
// fewer than 256 colours keeps its count.
#include "formats/bytes.h"
#include "formats/formats.h"

namespace formats {
namespace {

constexpr size_t footer_bytes = 4;
constexpr uint16_t no_transparent = 0xFFFF;

} // namespace

bool read_act(bytes_in in, palette& out, std::string& error) {
    if (in.size() != table_bytes && in.size() != table_bytes + footer_bytes) {
        error = "an Adobe colour table is 768 or 772 bytes; this file has " + size_text(in.size());
        return false;
    }
    size_t count = max_colours;
    if (in.size() == table_bytes + footer_bytes) {
        count = read_be16(in, table_bytes);
        uint16_t transparent = read_be16(in, table_bytes + 2);
        if (count == 0 || count > max_colours) {
            error = "the colour count " + std::to_string(count) + " is not from 1 to 256";
            return false;
        }
        if (transparent != no_transparent && transparent >= max_colours) {
            error = "the transparent index " + std::to_string(transparent) + " is not a colour";
            return false;
        }
    }
    out = palette{read_triplets(in, count), 8, count, "", {}, {}};
    return true;
}

bytes_out write_act(const palette& p) {
    bytes_out out = table_of(p);
    put_be16(out, uint16_t(p.colours.size() < max_colours ? p.colours.size() : max_colours));
    put_be16(out, no_transparent);
    return out;
}

} // namespace formats
