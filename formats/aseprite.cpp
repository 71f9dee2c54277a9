// The palette of an Aseprite sprite (.aseprite, and the .ase files that are sprites, not swatches):
// a 128-byte little-endian header (u32 file size, u16 magic 0xA5E0, u16 frames, u16 width and
// height, u16 colour depth, ...), then frames (u32 bytes, u16 magic 0xF1FA, u16 old chunk count,
// u16 duration, 2 bytes, u32 new chunk count), each a run of chunks (u32 size with its 6-byte
// header, u16 type, data). Only the first frame is read, and of it only the palette chunks: the
// chunk headers are walked, no image data is inflated.
//   0x2019: u32 palette size, u32 first and last index, 8 reserved bytes, then for each entry u16
//     flags, r, g, b, a, and where flags & 1 a name (u16 length, UTF-8 bytes). Read where the
//     frame has one: only it holds names, alpha and palettes of more than 256 entries.
//   0x0004 and 0x0011, the old palette chunks: u16 packets, each u8 entries to skip, u8 count (0
//     for 256), count x r, g, b; 0x0011's components are 6-bit, scaled as v x 255 / 63 rounded.
// Entries no chunk sets are black, and said; alpha is not kept, and said where it is below 255.
// Every size is checked against the frame and the file, and each chunk moves the walk on by at
// least its header, so no size can make it loop. The chunks must fill the frame exactly; within a
// chunk, bytes after what its type holds are left alone.
#include <algorithm>

#include "formats/bytes.h"
#include "formats/depth.h"
#include "formats/formats.h"

namespace formats {
namespace {

constexpr size_t header_bytes = 128, frame_header_bytes = 16, chunk_header_bytes = 6;
constexpr uint16_t sprite_magic = 0xA5E0, frame_magic = 0xF1FA;
constexpr uint16_t palette_chunk = 0x2019, old_palette_chunk = 0x0004, six_bit_chunk = 0x0011;
constexpr size_t palette_header_bytes = 20; // size, first, last, reserved
constexpr size_t entry_bytes = 6;           // flags, r, g, b, a
constexpr uint16_t has_name = 1;
constexpr uint32_t palette_size_limit = 65536; // no sprite's palette comes near it
constexpr uint16_t indexed_depth = 8;

// The entries the palette chunks set, the first 256 of them kept.
struct table {
    colour colours[max_colours] = {};
    bool set[max_colours] = {};
    std::string names[max_colours];
    size_t size = 0; // entries the palette has
    bool named = false, six_bit = false;
    size_t translucent = 0, first_translucent = 0;
};

bool read_palette_chunk(bytes_in data, table& t, std::string& error) {
    if (data.size() < palette_header_bytes) {
        error = "the palette chunk is too short for its header";
        return false;
    }
    uint32_t size = read_le32(data, 0), first = read_le32(data, 4), last = read_le32(data, 8);
    if (size == 0 || size > palette_size_limit) {
        error = "the palette chunk's palette size (" + std::to_string(size) +
                ") is not from 1 to 65536";
        return false;
    }
    if (first > last || last >= size) {
        error = "the palette chunk's entries " + std::to_string(first) + " to " +
                std::to_string(last) + " do not fit its palette of " + std::to_string(size);
        return false;
    }
    size_t entries = size_t(last - first) + 1;
    size_t room = (data.size() - palette_header_bytes) / entry_bytes;
    if (entries > room) {
        error = "the palette chunk says " + std::to_string(entries) +
                " entries but has room for at most " + std::to_string(room);
        return false;
    }
    size_t at = palette_header_bytes;
    for (size_t i = first; i <= last; ++i) {
        if (data.size() - at < entry_bytes) {
            error = "the palette chunk ends inside entry " + std::to_string(i);
            return false;
        }
        uint16_t flags = read_le16(data, at);
        colour c{data[at + 2], data[at + 3], data[at + 4]};
        uint8_t alpha = data[at + 5];
        at += entry_bytes;
        std::string name;
        if (flags & has_name) {
            if (data.size() - at < 2) {
                error = "the palette chunk ends inside entry " + std::to_string(i) + "'s name";
                return false;
            }
            size_t length = read_le16(data, at);
            at += 2;
            if (length > data.size() - at) {
                error = "entry " + std::to_string(i) + "'s name of " + size_text(length) +
                        " reaches beyond the palette chunk";
                return false;
            }
            name.assign(reinterpret_cast<const char*>(data.data() + at), length);
            at += length;
        }
        if (alpha < 255 && t.translucent++ == 0)
            t.first_translucent = i;
        if (i < max_colours) {
            t.colours[i] = c;
            t.set[i] = true;
            t.names[i] = name;
            t.named = t.named || !name.empty();
        }
    }
    t.size = size;
    return true;
}

bool read_old_chunk(bytes_in data, bool six_bit, table& t, std::string& error) {
    std::string chunk = six_bit ? "the 6-bit palette chunk" : "the old palette chunk";
    if (data.size() < 2) {
        error = chunk + " is too short for its packet count";
        return false;
    }
    size_t packets = read_le16(data, 0);
    size_t at = 2, index = 0;
    for (size_t packet = 1; packet <= packets; ++packet) {
        std::string where = chunk + "'s packet " + std::to_string(packet);
        if (data.size() - at < 2) {
            error = chunk + " says " + std::to_string(packets) + " packets but ends inside " +
                    "packet " + std::to_string(packet);
            return false;
        }
        index += data[at];
        size_t count = data[at + 1] ? data[at + 1] : 256;
        at += 2;
        if (index + count > max_colours) {
            error = where + " reaches entry " + std::to_string(index + count - 1) + ", beyond 255";
            return false;
        }
        if (3 * count > data.size() - at) {
            error = where + " says " + std::to_string(count) + " colours but the chunk ends first";
            return false;
        }
        for (size_t k = 0; k < count; ++k, ++index, at += 3) {
            colour c{data[at], data[at + 1], data[at + 2]};
            if (six_bit) {
                if (c.r > 63 || c.g > 63 || c.b > 63) {
                    error =
                        chunk + "'s entry " + std::to_string(index) + " has a component above 63";
                    return false;
                }
                c = {six_to_eight(c.r, depth_rule::scale), six_to_eight(c.g, depth_rule::scale),
                     six_to_eight(c.b, depth_rule::scale)};
            }
            t.colours[index] = c;
            t.set[index] = true;
        }
        t.size = std::max(t.size, index);
    }
    t.six_bit = t.six_bit || six_bit;
    return true;
}

std::string entries_text(size_t n) {
    return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

void add_notes(const table& t, uint16_t depth, palette& p) {
    if (depth != indexed_depth)
        p.notes.push_back(std::string("the sprite's pixels are ") +
                          (depth == 32   ? "RGBA"
                           : depth == 16 ? "grey"
                                         : "of an unknown kind") +
                          " (" + std::to_string(depth) +
                          " bits each), not indexed: its palette is read, not its pixels' colours");
    if (t.six_bit)
        p.notes.push_back("the palette chunk holds 6-bit components: scaled to 8 bits as "
                          "v x 255 / 63, rounded");
    size_t unset = 0, first_unset = 0;
    for (size_t i = 0; i < p.colours.size(); ++i)
        if (!t.set[i] && unset++ == 0)
            first_unset = i;
    if (unset)
        p.notes.push_back(entries_text(unset) + " of the palette's " + std::to_string(t.size) +
                          (unset == 1 ? " is" : " are") +
                          " set by no palette chunk (the first: entry " +
                          std::to_string(first_unset) + "): black");
    if (t.translucent)
        p.notes.push_back(entries_text(t.translucent) + (t.translucent == 1 ? " has" : " have") +
                          " an alpha below 255 (the first: entry " +
                          std::to_string(t.first_translucent) + "): the alpha is not kept");
}

} // namespace

bool read_aseprite(bytes_in in, palette& out, std::string& error) {
    if (in.size() < 6 || read_le16(in, 4) != sprite_magic) {
        error = "not an Aseprite sprite: no 0xA5E0 magic at byte 4";
        return false;
    }
    if (in.size() < header_bytes) {
        error = "the Aseprite file ends inside its 128-byte header";
        return false;
    }
    uint32_t file_size = read_le32(in, 0);
    if (file_size != in.size()) {
        error = "the header says the sprite has " + size_text(file_size) + " but the file has " +
                std::to_string(in.size());
        return false;
    }
    uint16_t frames = read_le16(in, 6), depth = read_le16(in, 12);
    if (frames == 0) {
        error = "the sprite has no frames";
        return false;
    }
    size_t at = header_bytes;
    if (in.size() - at < frame_header_bytes) {
        error = "the file ends inside the first frame's header";
        return false;
    }
    uint32_t frame_size = read_le32(in, at);
    if (read_le16(in, at + 4) != frame_magic) {
        error = "the first frame has no 0xF1FA magic";
        return false;
    }
    if (frame_size < frame_header_bytes) {
        error = "the first frame's size (" + std::to_string(frame_size) +
                ") is smaller than its 16-byte header";
        return false;
    }
    if (frame_size > in.size() - at) {
        error =
            "the first frame's size (" + std::to_string(frame_size) + ") reaches beyond the file";
        return false;
    }
    uint16_t old_count = read_le16(in, at + 6);
    uint32_t new_count = read_le32(in, at + 12);
    if (old_count != 0xFFFF && new_count != 0 && new_count != old_count) {
        error = "the first frame's chunk counts disagree (" + std::to_string(old_count) + " and " +
                std::to_string(new_count) + ")";
        return false;
    }
    // The old count is 0xFFFF where the new one holds more.
    uint32_t count = old_count == 0xFFFF && new_count != 0 ? new_count : old_count;
    size_t frame_end = at + frame_size;
    at += frame_header_bytes;
    table fresh, old;
    bool has_fresh = false, has_old = false;
    for (uint32_t i = 0; i < count; ++i) {
        std::string chunk = "the first frame's chunk " + std::to_string(i + 1);
        if (frame_end - at < chunk_header_bytes) {
            error = at == frame_end ? "the first frame says " + std::to_string(count) +
                                          " chunks but ends after " + std::to_string(i)
                                    : "the first frame ends inside chunk " + std::to_string(i + 1) +
                                          "'s header";
            return false;
        }
        uint32_t size = read_le32(in, at);
        uint16_t type = read_le16(in, at + 4);
        if (size < chunk_header_bytes) {
            error =
                chunk + "'s size (" + std::to_string(size) + ") is smaller than its 6-byte header";
            return false;
        }
        if (size > frame_end - at) {
            error = chunk + "'s size (" + std::to_string(size) + ") reaches beyond the frame";
            return false;
        }
        bytes_in data = in.subspan(at + chunk_header_bytes, size - chunk_header_bytes);
        at += size;
        bool read = true;
        if (type == palette_chunk) {
            has_fresh = true;
            read = read_palette_chunk(data, fresh, error);
        } else if (type == old_palette_chunk || type == six_bit_chunk) {
            has_old = true;
            read = read_old_chunk(data, type == six_bit_chunk, old, error);
        }
        if (!read) {
            error = chunk + ": " + error;
            return false;
        }
    }
    if (at != frame_end) {
        error = "the first frame's " + std::to_string(count) + " chunks end " +
                size_text(frame_end - at) + " before the frame does";
        return false;
    }
    if (!has_fresh && !has_old) {
        error = "the first frame has no palette chunk";
        return false;
    }
    const table& t = has_fresh ? fresh : old;
    if (t.size == 0) {
        error = "the first frame's palette chunks set no colours";
        return false;
    }
    palette p;
    p.bits = 8;
    size_t kept = std::min(t.size, max_colours);
    for (size_t i = 0; i < kept; ++i)
        add_colour(p, t.set[i] ? t.colours[i] : colour{});
    p.found = t.size;
    if (t.named)
        p.names.assign(t.names, t.names + kept);
    add_notes(t, depth, p);
    out = std::move(p);
    return true;
}

} // namespace formats
