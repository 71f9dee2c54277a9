// The colour map of an IFF image (ILBM, or Deluxe Paint's chunky PBM): "FORM", a big-endian size,
// the type, then chunks (id, big-endian size, data padded to an even length) up to the CMAP of
// 3 bytes per colour. Every size is checked against the FORM's and the file's end, and each step
// moves on by at least a chunk header, so the walk ends on any file.
#include <cstring>

#include "formats/bytes.h"
#include "formats/formats.h"

namespace formats {
namespace {

constexpr size_t header_bytes = 12; // "FORM", size, type
constexpr size_t chunk_header_bytes = 8;
constexpr size_t planes_in_bmhd = 8;

bool id_is(bytes_in in, size_t at, const char* id) {
    return std::memcmp(in.data() + at, id, 4) == 0;
}

// A chunk id as text, with anything unprintable shown as '?'.
std::string id_text(bytes_in in, size_t at) {
    std::string text;
    for (size_t i = 0; i < 4; ++i)
        text += in[at + i] >= 0x20 && in[at + i] < 0x7F ? char(in[at + i]) : '?';
    return text;
}

// Old files hold 4-bit components in the high nibble (full is 0xF0): said, not rescaled.
bool looks_four_bit(const palette& p) {
    bool any = false;
    for (const colour& c : p.colours)
        for (uint8_t v : {c.r, c.g, c.b}) {
            if (v & 0x0F)
                return false;
            any = any || v != 0;
        }
    return any;
}

bool read_cmap(bytes_in in, size_t at, size_t size, palette& out, std::string& error) {
    size_t count = size / 3;
    if (count == 0) {
        error = "the colour map (CMAP) holds no colour (" + size_text(size) + ")";
        return false;
    }
    palette p;
    for (size_t i = 0; i < count; ++i)
        add_colour(p, {in[at + 3 * i], in[at + 3 * i + 1], in[at + 3 * i + 2]});
    if (size % 3 != 0)
        p.notes.push_back("the colour map (CMAP) is " + size_text(size) +
                          ", not a multiple of 3: its last " + size_text(size % 3) + " left out");
    if (looks_four_bit(p))
        p.notes.push_back("every component in the colour map has 0 in its low 4 bits, as old "
                          "files hold 4-bit colours: read as they are (full is 0xF0 there)");
    out = std::move(p);
    return true;
}

} // namespace

bool read_ilbm(bytes_in in, palette& out, std::string& error) {
    if (in.size() < header_bytes || !id_is(in, 0, "FORM") ||
        (!id_is(in, 8, "ILBM") && !id_is(in, 8, "PBM "))) {
        error = "not an IFF image: no 'FORM' ... 'ILBM' or 'PBM ' header";
        return false;
    }
    std::string type = id_is(in, 8, "ILBM") ? "ILBM" : "PBM";
    uint64_t form_size = read_be32(in, 4);
    if (form_size < 4 || form_size > in.size() - 8) {
        error = "the FORM's size (" + std::to_string(form_size) + ") does not fit the file's " +
                size_text(in.size());
        return false;
    }
    size_t end = 8 + size_t(form_size);
    size_t at = header_bytes;
    int planes = -1; // from the bitmap header, where one came first
    while (at < end) {
        if (chunk_header_bytes > end - at) {
            error = "the " + type + " image ends inside a chunk's header";
            return false;
        }
        uint64_t size = read_be32(in, at + 4);
        size_t body = at + chunk_header_bytes;
        if (size > end - body) {
            error = "the '" + id_text(in, at) + "' chunk's size (" + std::to_string(size) +
                    ") reaches beyond the FORM's end";
            return false;
        }
        if (id_is(in, at, "CMAP"))
            return read_cmap(in, body, size_t(size), out, error);
        if (id_is(in, at, "BMHD") && size > planes_in_bmhd)
            planes = in[body + planes_in_bmhd];
        at = body + size_t(size) + (size & 1);
    }
    error = "the " + type + " image has no colour map (CMAP)";
    if (planes > 8)
        error += ": its " + std::to_string(planes) + " bit planes hold the colours themselves";
    return false;
}

} // namespace formats
