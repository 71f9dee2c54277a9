// The palette of a PCX image. A 256-colour image (version 5, 8 bits, 1 plane) keeps its table in
// the file's last 769 bytes: 0x0C, then 256 (r, g, b). An image of 4 to 16 colours keeps them in
// the 48-byte palette of its 128-byte header. The pixels are never decoded: the table's place is
// fixed, whatever the header says about the image's size.
#include "formats/bytes.h"
#include "formats/formats.h"

namespace formats {
namespace {

constexpr size_t header_bytes = 128;
constexpr size_t header_palette_at = 16;
constexpr size_t planes_at = 65;
constexpr uint8_t table_marker = 0x0C;
constexpr size_t tail_bytes = 1 + table_bytes; // the marker and the table

std::string depth_text(unsigned bits, unsigned planes) {
    return std::to_string(bits) + (bits == 1 ? " bit, " : " bits, ") + std::to_string(planes) +
           (planes == 1 ? " plane" : " planes");
}

bool read_end_table(bytes_in in, unsigned version, palette& out, std::string& error) {
    if (version != 5) {
        error = "a 256-colour PCX of version " + std::to_string(version) +
                " has no colour table (only version 5 has one)";
        return false;
    }
    if (in.size() < header_bytes + tail_bytes || in[in.size() - tail_bytes] != table_marker) {
        error = "the 256-colour PCX image has no colour table at its end (no 0x0C 769 bytes "
                "before the end): it is cut short, or its pixels are grey levels";
        return false;
    }
    out = palette{read_triplets(in.subspan(in.size() - table_bytes), max_colours),
                  8,
                  max_colours,
                  "",
                  {},
                  {}};
    return true;
}

// Versions 0 (Paintbrush 2.5) and 3 (2.8 without a palette) leave the colours to the display.
bool read_header_palette(bytes_in in, unsigned version, unsigned bits, unsigned planes,
                         palette& out, std::string& error) {
    size_t count = size_t(1) << (bits * planes);
    if (version != 2 && version != 4 && version != 5) {
        error = (count == 8 ? "an " : "a ") + std::to_string(count) + "-colour PCX of version " +
                std::to_string(version) + " holds no palette: its colours are the display's own";
        return false;
    }
    out = palette{read_triplets(in.subspan(header_palette_at), count), 8, count, "", {}, {}};
    return true;
}

} // namespace

bool read_pcx(bytes_in in, palette& out, std::string& error) {
    if (in.empty() || in[0] != 0x0A) {
        error = "not a PCX image: it does not begin with 0x0A";
        return false;
    }
    if (in.size() < header_bytes) {
        error =
            "the PCX image ends inside its 128-byte header (it has " + size_text(in.size()) + ")";
        return false;
    }
    unsigned version = in[1], encoding = in[2], bits = in[3], planes = in[planes_at];
    if (version == 1 || version > 5 || encoding > 1) {
        error = "not a PCX image: version " + std::to_string(version) + " and encoding " +
                std::to_string(encoding) + " are not PCX's";
        return false;
    }
    if (bits == 8 && planes == 1)
        return read_end_table(in, version, out, error);
    if (bits == 8 && (planes == 3 || planes == 4)) {
        error = "a truecolour PCX (" + depth_text(bits, planes) + ") has no colour table";
        return false;
    }
    if (bits == 1 && planes == 1) {
        // Readers differ here, and PIL leaves the header's colours black: nothing sure to read.
        error = "a 2-colour PCX (1 bit, 1 plane) is not read: most programs show it black and "
                "white, some take the first two colours of its header";
        return false;
    }
    if ((bits == 1 || bits == 2 || bits == 4) && planes >= 1 && bits * planes <= 4)
        return read_header_palette(in, version, bits, planes, out, error);
    error = "a PCX of " + depth_text(bits, planes) + " is not one this tool reads";
    return false;
}

} // namespace formats
