/*
 * Checks a PNG's signature and that IHDR is its first chunk, then reads the declared width and
 * height from fixed places and refuses an empty size or one above image_pixel_limit pixels,
 * reading no byte past the first 24.
 */
#include "formats/png_header.h"

#include <cstring>

#include "formats/image.h"

namespace formats {

bool png_declared_size(bytes_in png, uint32_t& width, uint32_t& height, std::string& error) {
    // The signature, then IHDR, always the first chunk: length 13, type, width, height.
    constexpr size_t ihdr_end = 8 + 8 + 13;
    if (png.size() < 8 || std::memcmp(png.data(), "\x89PNG\r\n\x1A\n", 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    // After the 8-byte signature comes IHDR's 4-byte length, so its type sits at 12, its width at
    // 16 and its height at 20, each big-endian; the length and CRC themselves are not checked
    // here.
    if (png.size() < ihdr_end || std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
        error = "the PNG has no IHDR header";
        return false;
    }
    auto be32 = [&](size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 |
               uint32_t(png[at + 3]);
    };
    width = be32(16);
    height = be32(20);
    if (width == 0 || height == 0) {
        error = "the PNG declares an empty image (" + std::to_string(width) + " x " +
                std::to_string(height) + " pixels)";
        return false;
    }
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the
    // limit.
    if (uint64_t(width) * height > image_pixel_limit) {
        error = "the PNG declares " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels; a palette strip has at most " + std::to_string(image_pixel_limit);
        return false;
    }
    return true;
}

} // namespace formats
