// The colour table of a 1-, 2-, 4- or 8-bit BMP image. It follows the info header: 3-byte
// (b, g, r) entries after OS/2's 12-byte core header, 4-byte (b, g, r, 0) entries after every other
// one. It holds biClrUsed entries where the header has that field and it is not 0, else one per
// pixel value. The pixels are never read, so the image's declared size costs nothing.
#include "formats/bytes.h"
#include "formats/formats.h"

namespace formats {
namespace {

constexpr size_t file_header_bytes = 14;
constexpr size_t pixels_offset_at = 10;     // bfOffBits
constexpr size_t core_header = 12;          // OS/2 1.x: u16 width, height, planes, bits
constexpr size_t os2_short_header = 16;     // OS/2 2.x cut after its bits: no compression field
constexpr size_t os2_header = 64;           // OS/2 2.x whole: compression 3 is its Huffman code
constexpr size_t windows_info_header = 40;  // BITMAPINFOHEADER
constexpr size_t compression_at = 14 + 16;  // biCompression
constexpr size_t colours_used_at = 14 + 32; // biClrUsed
constexpr uint32_t bit_fields = 3, alpha_bit_fields = 6;

bool known_header(size_t size) {
    return size == core_header || size == os2_short_header || size == windows_info_header ||
           size == 52 || size == 56 || size == os2_header || size == 108 || size == 124;
}

std::string bits_text(unsigned bits) {
    return (bits == 8 ? "an " : "a ") + std::to_string(bits) + "-bit";
}

std::string colours_text(size_t n) {
    return std::to_string(n) + (n == 1 ? " colour" : " colours");
}

} // namespace

bool read_bmp(bytes_in in, palette& out, std::string& error) {
    if (in.size() < 2 || in[0] != 'B' || in[1] != 'M') {
        error = "not a BMP image: it does not begin with 'BM'";
        return false;
    }
    if (in.size() < file_header_bytes + 4) {
        error = "the BMP image ends inside its headers (it has " + size_text(in.size()) + ")";
        return false;
    }
    uint32_t header = read_le32(in, file_header_bytes);
    if (!known_header(header)) {
        error =
            "the BMP image's info header size (" + std::to_string(header) + ") is not one BMP has";
        return false;
    }
    if (in.size() < file_header_bytes + header) {
        error = "the BMP image ends inside its " + std::to_string(header) + "-byte info header";
        return false;
    }
    unsigned bits = header == core_header ? read_le16(in, 14 + 10) : read_le16(in, 14 + 14);
    if (bits == 16 || bits == 24 || bits == 32) {
        error =
            "a truecolour BMP (" + std::to_string(bits) + " bits per pixel) has no colour table";
        return false;
    }
    if (bits == 0) {
        error = "the BMP image's pixels are a JPEG or PNG image (0 bits per pixel): it has no "
                "colour table";
        return false;
    }
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) {
        error = std::to_string(bits) + " bits per pixel is not a BMP depth";
        return false;
    }
    if (header >= windows_info_header && header != os2_header) {
        // Masks are for 16- and 32-bit pixels; where they would stand, the table's place is lost.
        uint32_t compression = read_le32(in, compression_at);
        if (compression == bit_fields || compression == alpha_bit_fields) {
            error = bits_text(bits) + " BMP cannot have bit-field masks (compression " +
                    std::to_string(compression) + ")";
            return false;
        }
    }

    size_t most = size_t(1) << bits;
    size_t count = most;
    bool count_said = false;
    if (header >= windows_info_header) {
        uint32_t used = read_le32(in, colours_used_at);
        if (used > most) {
            error = "the BMP image says it uses " + colours_text(used) + " (biClrUsed); " +
                    bits_text(bits) + " image has at most " + std::to_string(most);
            return false;
        }
        if (used != 0) {
            count = used;
            count_said = true;
        }
    }
    size_t entry = header == core_header ? 3 : 4;
    size_t start = file_header_bytes + header;
    uint32_t pixels = read_le32(in, pixels_offset_at);
    std::vector<std::string> notes;
    if (pixels < start + entry) {
        error = "the BMP image's pixels start at offset " + std::to_string(pixels) +
                " (bfOffBits), leaving no room for its colour table at offset " +
                std::to_string(start);
        return false;
    }
    if (pixels < start + count * entry) {
        size_t room = (pixels - start) / entry;
        if (count_said) {
            error = "the BMP image's colour table (" + colours_text(count) + " from offset " +
                    std::to_string(start) + ") runs into its pixels at offset " +
                    std::to_string(pixels) + " (bfOffBits)";
            return false;
        }
        // Writers of the core header often leave out the entries past the colours they use.
        notes.push_back("the BMP image's colour table holds " + colours_text(room) +
                        " before its pixels, fewer than the " + std::to_string(most) +
                        " values of its " + std::to_string(bits) +
                        "-bit pixels: " + (room == 1 ? "that one is read" : "those are read"));
        count = room;
    }
    if (count * entry > in.size() - start) {
        error = "the BMP image ends inside its colour table (" + colours_text(count) +
                " from offset " + std::to_string(start) + ")";
        return false;
    }
    palette p;
    for (size_t i = 0; i < count; ++i) {
        size_t at = start + i * entry;
        add_colour(p, {in[at + 2], in[at + 1], in[at]});
    }
    p.notes = std::move(notes);
    out = std::move(p);
    return true;
}

} // namespace formats
