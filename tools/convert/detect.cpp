// The format of a file from its content: signatures first, then text that is all hex colours,
// then the sizes of the header-less binary tables.
#include <cstring>

#include "tools/convert/bytes.h"
#include "tools/convert/formats.h"
#include "tools/convert/text.h"

namespace convert {
namespace {

bool starts_with(bytes_in in, const char* prefix, size_t at = 0) {
    size_t n = std::strlen(prefix);
    return in.size() >= at + n && std::memcmp(in.data() + at, prefix, n) == 0;
}

// A footer an Adobe table can have: a count of 1..256 and no transparent colour or one of them.
bool plausible_act_footer(bytes_in in) {
    uint16_t count = read_be16(in, table_bytes);
    uint16_t transparent = read_be16(in, table_bytes + 2);
    return count >= 1 && count <= max_colours && (transparent == 0xFFFF || transparent < count);
}

bool all_six_bit(bytes_in in) {
    for (uint8_t byte : in)
        if (byte > 63)
            return false;
    return true;
}

} // namespace

std::optional<format> detect_format(bytes_in in, std::string& note) {
    note.clear();
    if (starts_with(in, "GIF87a") || starts_with(in, "GIF89a"))
        return format::gif;
    if (starts_with(in, "\x89PNG\r\n\x1A\n"))
        return format::png;
    if (starts_with(in, "RIFF") && starts_with(in, "PAL ", 8))
        return format::riff;
    if (starts_with_text(in, "JASC-PAL"))
        return format::jasc;
    if (starts_with_text(in, "GIMP Palette"))
        return format::gpl;
    palette ignored;
    std::string error;
    if (read_hex(in, ignored, error))
        return format::hex;
    if (in.size() == table_bytes + 4 && plausible_act_footer(in))
        return format::act;
    if (in.size() == table_bytes) {
        if (!all_six_bit(in))
            return format::raw;
        note = "every byte of this 768-byte file is at most 63: read as the viewer's 6-bit file "
               "(vga); give --from raw if it holds 8-bit colours";
        return format::vga;
    }
    return std::nullopt;
}

} // namespace convert
