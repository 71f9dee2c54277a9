// Microsoft RIFF palette: "RIFF", a little-endian size, "PAL ", then chunks; the "data" chunk
// holds the version 0x0300, the colour count and four bytes per entry (r, g, b, flags). Chunk
// sizes and the count are checked against the bytes there; other chunks are skipped.
#include <cstdio>
#include <string_view>

#include "formats/bytes.h"
#include "formats/formats.h"

namespace formats {
namespace {

constexpr size_t header_bytes = 12; // "RIFF", size, "PAL "
constexpr size_t chunk_header_bytes = 8;
constexpr uint16_t palette_version = 0x0300;

// No bounds check: each caller has already made sure four bytes lie at at.
bool tag_at(bytes_in in, size_t at, const char* tag) {
    for (size_t i = 0; i < 4; ++i)
        if (in[at + i] != uint8_t(tag[i]))
            return false;
    return true;
}

} // namespace

bool read_riff(bytes_in in, palette& out, std::string& error) {
    if (in.size() < header_bytes || !tag_at(in, 0, "RIFF") || !tag_at(in, 8, "PAL ")) {
        error = "not a RIFF palette: no 'RIFF' ... 'PAL ' header";
        return false;
    }
    // The size counts the bytes after "RIFF" and itself, so the file must hold size + 8; it is
    // read into 64 bits so that a size near 4 GB cannot wrap, and bytes after that end are
    // ignored.
    uint64_t riff_size = read_le32(in, 4);
    if (riff_size + 8 > in.size()) {
        error = "the RIFF size (" + std::to_string(riff_size) + ") reaches beyond the file's " +
                size_text(in.size());
        return false;
    }
    size_t end = size_t(riff_size) + 8;
    size_t at = header_bytes;
    // The walk ends once fewer than 8 bytes are left before end, so a trailing partial chunk
    // header gives "no data chunk".
    while (at + chunk_header_bytes <= end) {
        uint64_t size = read_le32(in, at + 4);
        size_t body = at + chunk_header_bytes;
        // body is at most end here, as at + 8 <= end, so the subtraction cannot wrap.
        if (size > end - body) {
            error = "a chunk's size (" + std::to_string(size) + ") reaches beyond the file";
            return false;
        }
        if (!tag_at(in, at, "data")) {
            // A chunk of odd size skips its pad byte: size 5 moves at by 8 + 5 + 1 = 14. Should
            // the pad fall past end, the loop test stops the walk.
            at = body + size_t(size) + (size & 1); // chunks are padded to an even size
            continue;
        }
        if (size < 4) {
            error = "the data chunk is too short for its header";
            return false;
        }
        uint16_t version = read_le16(in, body);
        size_t count = read_le16(in, body + 2);
        if (version != palette_version) {
            char text[8];
            std::snprintf(text, sizeof text, "%04x", unsigned(version));
            error = std::string("the RIFF palette's version is 0x") + text + ", not 0x0300";
            return false;
        }
        if (count == 0) {
            error = "the palette has no colours";
            return false;
        }
        // The size includes the 4-byte version and count: 16 colours need 4 + 64 = 68 bytes. Bytes
        // after the counted entries are ignored, as is each entry's flags byte.
        if (4 + 4 * uint64_t(count) > size) {
            error = "the count says " + std::to_string(count) +
                    " colours but the data chunk holds " + std::to_string((size - 4) / 4);
            return false;
        }
        palette p;
        p.bits = 8;
        // add_colour keeps the first 256 entries and counts every one in found, which can reach
        // 65535.
        for (size_t i = 0; i < count; ++i) {
            size_t e = body + 4 + 4 * i;
            add_colour(p, {in[e], in[e + 1], in[e + 2]});
        }
        out = p;
        return true;
    }
    error = "the RIFF palette has no data chunk";
    return false;
}

bytes_out write_riff(const palette& p) {
    uint16_t count = uint16_t(p.colours.size());
    uint32_t data_size = 4 + 4 * uint32_t(count);
    bytes_out out;
    for (char c : std::string_view("RIFF"))
        out.push_back(uint8_t(c));
    // The RIFF size is "PAL " (4), the data chunk's 8-byte header and its body: 256 colours give
    // data 1028, size 1040, a file of 1048 bytes.
    put_le32(out, 4 + chunk_header_bytes + data_size);
    // "PAL " and the data chunk's tag are written as one 8-byte string.
    for (char c : std::string_view("PAL data"))
        out.push_back(uint8_t(c));
    put_le32(out, data_size);
    put_le16(out, palette_version);
    put_le16(out, count);
    // Only the kept colours are written, each with a zero flags byte.
    for (const colour& c : p.colours)
        for (uint8_t v : {c.r, c.g, c.b, uint8_t(0)})
            out.push_back(v);
    return out;
}

} // namespace formats
