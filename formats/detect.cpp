// The format of a file: signatures first, then text decided on its first line, then the binary
// swatch files whose structure fits exactly, then the sizes of the header-less tables, where the
// name settles what the content cannot.
#include <cstring>

#include "formats/bytes.h"
#include "formats/formats.h"
#include "formats/text.h"

namespace formats {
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

// A PNG whose pixels are colours (grey or truecolour, with or without alpha) is a strip; an
// indexed one (colour type 3) keeps its PLTE. IHDR is always the first chunk.
std::optional<format> png_kind(bytes_in in) {
    constexpr size_t colour_type_at = 8 + 8 + 9;
    if (in.size() <= colour_type_at || !starts_with(in, "IHDR", 12))
        return format::png; // the reader says what is wrong with it
    return in[colour_type_at] == 3 ? format::png : format::strip;
}

bool pcx_header(bytes_in in) {
    return in.size() >= 128 && in[0] == 0x0A && in[1] <= 5 && in[2] <= 1;
}

bool bmp_header(bytes_in in) {
    if (!starts_with(in, "BM") || in.size() < 18)
        return false;
    uint32_t header = read_le32(in, 14);
    return header == 12 || header == 16 || header == 40 || header == 52 || header == 56 ||
           header == 64 || header == 108 || header == 124;
}

} // namespace

std::optional<format> detect_format(bytes_in in, std::string_view name, std::string& note) {
    note.clear();
    if (starts_with(in, "GIF87a") || starts_with(in, "GIF89a"))
        return format::gif;
    if (starts_with(in, "\x89PNG\r\n\x1A\n"))
        return png_kind(in);
    if (starts_with(in, "RIFF") && starts_with(in, "PAL ", 8))
        return format::riff;
    if (starts_with(in, "ASEF"))
        return format::ase;
    if (in.size() >= 6 && read_le16(in, 4) == 0xA5E0)
        return format::aseprite;
    if (starts_with(in, "FORM") && (starts_with(in, "ILBM", 8) || starts_with(in, "PBM ", 8)))
        return format::ilbm;
    if (bmp_header(in))
        return format::bmp;
    if (pcx_header(in) && in.size() != table_bytes && in.size() != table_bytes + 4)
        return format::pcx;
    if (std::optional<format> text = text_format(in))
        return text;
    palette ignored;
    std::string error;
    if (in.size() >= 4 && in[0] == 0 && (in[1] == 1 || in[1] == 2) && read_aco(in, ignored, error))
        return format::aco;

    std::string extension = extension_of(name);
    if (in.size() == table_bytes + 4 && plausible_act_footer(in))
        return format::act;
    if (in.size() == table_bytes) {
        // The content cannot tell these apart; the name can.
        if (extension == "act")
            return format::act;
        if (extension == "pal")
            return format::vga;
        if (!all_six_bit(in))
            return format::raw;
        note = "every byte of this 768-byte file is at most 63: read as the viewer's 6-bit file "
               "(vga); give --from raw if it holds 8-bit colours";
        return format::vga;
    }
    return std::nullopt;
}

} // namespace formats
