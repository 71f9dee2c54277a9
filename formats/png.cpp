// The palette of a PNG image: its PLTE chunk, which must come before the image data. Only the
// chunks' headers are walked; the image data is never read, let alone decompressed.
#include <algorithm>

#include "formats/bytes.h"
#include "formats/formats.h"

namespace formats {
namespace {

constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A chunk of data length L takes L + 12 bytes in the file: a 768-byte PLTE takes 780.
constexpr size_t chunk_overhead = 12; // length, type, CRC

// The CRC-32 that PNG uses (reflected polynomial 0xEDB88320, started and finished with all ones),
// worked bit by bit without a table; it is run only on the PLTE chunk, at most 772 bytes.
uint32_t crc32(bytes_in in) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : in) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

// The type is the four bytes after the chunk's 4-byte length; the caller has already made sure
// that 12 bytes from at lie in the input.
bool type_is(bytes_in in, size_t at, const char* type) {
    for (size_t i = 0; i < 4; ++i)
        if (in[at + 4 + i] != uint8_t(type[i]))
            return false;
    return true;
}

} // namespace

bool read_png(bytes_in in, palette& out, std::string& error) {
    if (in.size() < sizeof signature || !std::equal(signature, signature + 8, in.begin())) {
        error = "not a PNG image: no PNG signature";
        return false;
    }
    size_t at = sizeof signature;
    bool image_data_seen = false;
    // first holds only for the chunk right after the signature, which must be IHDR.
    for (bool first = true;; first = false) {
        if (at + chunk_overhead > in.size()) {
            error = image_data_seen ? "the PNG image has no palette (PLTE) before its image data"
                                    : "the PNG image ends before its palette (PLTE)";
            return false;
        }
        // Subtracting from the size cannot wrap, as at + 12 is within the file by now; so the
        // chunk, its data and its CRC all lie inside the input once this check passes.
        uint64_t length = read_be32(in, at);
        if (length > in.size() - at - chunk_overhead) {
            error = "a PNG chunk's length (" + std::to_string(length) + ") reaches beyond the file";
            return false;
        }
        if (first && !type_is(in, at, "IHDR")) {
            error = "the PNG image does not begin with its header (IHDR)";
            return false;
        }
        if (type_is(in, at, "IEND")) {
            error = image_data_seen ? "the PNG image has no palette (PLTE) before its image data"
                                    : "the PNG image has no palette (PLTE)";
            return false;
        }
        // Any IDAT before PLTE makes a later PLTE an error, and changes the message when no PLTE
        // comes.
        if (type_is(in, at, "IDAT"))
            image_data_seen = true;
        if (type_is(in, at, "PLTE")) {
            if (image_data_seen) {
                error = "the PNG image's palette (PLTE) comes after its image data";
                return false;
            }
            // The length must be a whole number of triplets: 48 bytes give 16 colours, while 770
            // or 4 are refused.
            if (length == 0 || length % 3 != 0 || length > table_bytes) {
                error = "the PNG palette (PLTE) is " + size_text(size_t(length)) +
                        ", not 3 to 768 bytes in threes";
                return false;
            }
            // The CRC covers the type and the data but not the length: length + 4 bytes from at +
            // 4, with the stored CRC right after them at at + 8 + length.
            bytes_in chunk = in.subspan(at + 4, size_t(length) + 4);
            if (crc32(chunk) != read_be32(in, at + 8 + size_t(length))) {
                error = "the PNG palette (PLTE) is damaged: its CRC does not match";
                return false;
            }
            size_t count = size_t(length) / 3;
            out = palette{read_triplets(in.subspan(at + 8), count), 8, count, "", {}, {}};
            return true;
        }
        // Other chunks are skipped by their length alone; their CRCs are not checked.
        at += chunk_overhead + size_t(length);
    }
}

} // namespace formats
