// The PNG header check every strip decoder asks first: the size from IHDR, and the refusals that
// keep a small file declaring a huge image away from any decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/image.h"
#include "formats/png_header.h"

namespace {

// Builds a 29-byte PNG start: the 8-byte signature, a chunk length of 13, the four-letter chunk
// type, width and height, then depth, colour type, methods and interlace, with no CRC.
std::vector<uint8_t> header(uint32_t width, uint32_t height, const std::string& kind = "IHDR") {
    std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + std::string("\0\0\0\x0D", 4) + kind;
    // Width then height, most significant byte first: 256 becomes 00 00 01 00.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(char(v >> shift));
    png += std::string("\x08\x02\0\0\0", 5); // depth, colour type, methods, interlace
    return std::vector<uint8_t>(png.begin(), png.end());
}

// Keeps the first size bytes: 7 cuts into the signature, and 28 ends one byte short of the 29 that
// header writes.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

struct header_case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool accepted;
    uint32_t width, height;
    const char* reason; // a part of the refusal
};

constexpr uint32_t limit = uint32_t(formats::image_pixel_limit);

TEST(PngHeader, SizeOrReason) {
    std::vector<uint8_t> bad_signature = header(16, 1);
    // Only the second signature byte changes, so the length is still enough and only the signature
    // is wrong.
    bad_signature[1] = 'p';
    // A width of limit / 4 and 4 rows is accepted at the limit, and one more row goes over it by
    // limit / 4 pixels.
    const header_case cases[] = {
        {"a strip", header(256, 1), true, 256, 1, ""},
        {"cells", header(128, 64), true, 128, 64, ""},
        {"one pixel", header(1, 1), true, 1, 1, ""},
        {"exactly the limit", header(limit / 4, 4), true, limit / 4, 4, ""},
        {"one row over the limit", header(limit / 4, 5), false, 0, 0, "at most 4194304"},
        {"a product past 32 bits", header(0xFFFFFFFF, 0xFFFFFFFF), false, 0, 0, "4294967295 x"},
        {"no width", header(0, 5), false, 0, 0, "empty image (0 x 5"},
        {"no height", header(5, 0), false, 0, 0, "empty image (5 x 0"},
        {"no bytes", {}, false, 0, 0, "not a PNG"},
        {"a signature cut", cut(header(4, 4), 7), false, 0, 0, "not a PNG"},
        {"another signature", bad_signature, false, 0, 0, "not a PNG"},
        {"the header cut", cut(header(4, 4), 28), false, 0, 0, "no IHDR"},
        {"another first chunk", header(4, 4, "PLTE"), false, 0, 0, "no IHDR"},
    };
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both start at 7, so an accepted size shows it was written; on a refusal they are not
        // looked at.
        uint32_t width = 7, height = 7;
        std::string error;
        EXPECT_EQ(formats::png_declared_size(c.bytes, width, height, error), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
            EXPECT_EQ(error, "");
        } else {
            // The reason only has to appear somewhere in the message.
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

} // namespace
