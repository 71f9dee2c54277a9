// The palette of a GIF image: the global colour table, else the first image's local one. The
// blocks are walked by their sizes; the image data is skipped, never decoded.
#include <cstring>

#include "formats/bytes.h"
#include "formats/formats.h"

namespace formats {
namespace {

constexpr size_t header_bytes = 13; // signature, version, logical screen descriptor
constexpr size_t image_descriptor_bytes = 10;
constexpr uint8_t extension = 0x21, image = 0x2C, trailer = 0x3B;
constexpr uint8_t table_flag = 0x80;

size_t table_colours(uint8_t packed) {
    return size_t(2) << (packed & 7);
}

// Skips a run of data sub-blocks (size byte, bytes) up to and with the empty one. False when the
// file ends first.
bool skip_sub_blocks(bytes_in in, size_t& at) {
    while (at < in.size()) {
        size_t size = in[at++];
        if (size == 0)
            return true;
        if (size > in.size() - at)
            return false;
        at += size;
    }
    return false;
}

bool take_table(bytes_in in, size_t at, size_t count, palette& out, std::string& error) {
    if (3 * count > in.size() - at) {
        error = "the GIF image ends inside its colour table";
        return false;
    }
    out = palette{read_triplets(in.subspan(at), count), 8, count, "", {}, {}};
    return true;
}

} // namespace

bool read_gif(bytes_in in, palette& out, std::string& error) {
    if (in.size() < 6 ||
        (std::memcmp(in.data(), "GIF87a", 6) != 0 && std::memcmp(in.data(), "GIF89a", 6) != 0)) {
        error = "not a GIF image: no GIF87a or GIF89a signature";
        return false;
    }
    if (in.size() < header_bytes) {
        error = "the GIF image ends inside its header";
        return false;
    }
    uint8_t packed = in[10];
    if (packed & table_flag)
        return take_table(in, header_bytes, table_colours(packed), out, error);
    size_t at = header_bytes;
    while (at < in.size()) {
        uint8_t block = in[at];
        if (block == extension) {
            at += 2; // introducer and label
            if (at > in.size() || !skip_sub_blocks(in, at))
                break;
        } else if (block == image) {
            if (image_descriptor_bytes > in.size() - at)
                break;
            uint8_t image_packed = in[at + 9];
            at += image_descriptor_bytes;
            if (image_packed & table_flag)
                return take_table(in, at, table_colours(image_packed), out, error);
            at += 1; // the LZW code size, then the image data
            if (at > in.size() || !skip_sub_blocks(in, at))
                break;
        } else if (block == trailer) {
            error = "the GIF image has no colour table";
            return false;
        } else {
            error = "the GIF image holds an unknown block (" + std::to_string(block) + ")";
            return false;
        }
    }
    error = "the GIF image ends before a colour table";
    return false;
}

} // namespace formats
