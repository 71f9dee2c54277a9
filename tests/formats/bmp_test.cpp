// BMP images written byte by byte: the colour table after each kind of info header, its count
// from biClrUsed or the depth, the entries' (b, g, r) order; truecolour and damaged images refused
// with their reasons, cut files, and declared sizes that would cost memory if anything were read
// from them.
#include <gtest/gtest.h>

#include "image_bytes.h"
#include "image_reading.h"

namespace {

using formats::bytes_out;
using formats::colour;
using formats::format;
using image_bytes::distinct_colours;
using image_bytes::filled;
using image_bytes::join;
using image_bytes::le16;
using image_bytes::le32;

// Describes a BMP to build byte by byte. The defaults make a 3 by 2, 8-bit image with a 40-byte
// Windows info header, an empty table and 8 pixel bytes. The cases override fields with designated
// initializers, which must follow this declaration order.
struct bmp {
    uint32_t header = 40; // the info header's size
    uint16_t bits = 8;
    uint32_t used = 0; // biClrUsed
    uint32_t compression = 0;
    std::vector<colour> table = {};
    int32_t width = 3, height = 2;
    // Any value is written as given, even one before or inside the table, so cases can make the
    // offset lie. A negative value places the pixels where the table ends.
    int64_t pixels_at = -1; // bfOffBits; -1: right after the table
    // Pixel bytes are never decoded; they only move the file's end and, with the default offset,
    // nothing else.
    size_t pixel_bytes = 8;
};

// Header size 12 gives the OS/2 core layout with 16-bit width and height. Every other size starts
// with 16 bytes using 32-bit dimensions, and sizes above 16 add the six fields that bring it to
// 40.
bytes_out info_header(const bmp& b) {
    // Dimensions are cut to 16 bits here, so a width of -1 is written as 0xFFFF, which
    // DeclaredLargestCore relies on.
    if (b.header == 12)
        return join(
            {le32(12), le16(uint16_t(b.width)), le16(uint16_t(b.height)), le16(1), le16(b.bits)});
    bytes_out out = join(
        {le32(b.header), le32(uint32_t(b.width)), le32(uint32_t(b.height)), le16(1), le16(b.bits)});
    if (b.header > 16)
        out = join(
            {out, le32(b.compression), le32(0), le32(2835), le32(2835), le32(b.used), le32(0)});
    // Pads the header out to its declared size, or truncates it: size 20 builds the 40-byte form
    // and keeps its first 20 bytes.
    out.resize(b.header, 0xEE); // masks, colour space and the rest: never read
    return out;
}

// File header, info header, table, pixel bytes. The file-header size field always counts exactly
// the bytes written, so only the offset and biClrUsed can lie.
bytes_out bmp_file(const bmp& b) {
    bytes_out table;
    for (const colour& c : b.table) {
        // Entries are stored blue, green, red. Every header except the core one adds a fourth,
        // zero byte to each entry.
        table.insert(table.end(), {c.b, c.g, c.r});
        if (b.header != 12)
            table.push_back(0);
    }
    bytes_out info = info_header(b);
    // The default offset is right after the table. A 40-byte header with 2 colours gives 14 + 40 +
    // 8 = 62; a core header with 5 colours gives 14 + 12 + 15 = 41, the 26 + 15 in
    // CoreTableShortOfItsDepth.
    size_t pixels = b.pixels_at >= 0 ? size_t(b.pixels_at) : 14 + info.size() + table.size();
    size_t size = 14 + info.size() + table.size() + b.pixel_bytes;
    return join({{'B', 'M'},
                 le32(uint32_t(size)),
                 le32(0),
                 le32(uint32_t(pixels)),
                 info,
                 table,
                 filled(b.pixel_bytes, 0x11)});
}

struct ReadCase {
    const char* name;
    bytes_out file;
    std::vector<colour> expected; // every colour, in order
    // nullptr means the read must produce no notes at all.
    const char* note;             // words of the one note, or nothing
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class BmpReads : public testing::TestWithParam<ReadCase> {};

TEST_P(BmpReads, EveryColourInOrder) {
    const ReadCase& c = GetParam();
    image_reading::result r = image_reading::read_probed(format::bmp, c.file);
    ASSERT_TRUE(r.read) << r.error;
    // Every case expects 8 here, including the 1-, 2- and 4-bit images, so this value does not
    // follow the image's depth.
    EXPECT_EQ(r.p.bits, 8);
    // found and the number of colours must both equal the expected count; no entry is padded or
    // dropped.
    EXPECT_EQ(r.p.found, c.expected.size());
    ASSERT_EQ(r.p.colours.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_EQ(r.p.colours[i], c.expected[i]) << "entry " << i;
    if (c.note) {
        ASSERT_EQ(r.p.notes.size(), 1u);
        EXPECT_NE(r.p.notes[0].find(c.note), std::string::npos) << r.p.notes[0];
    } else {
        // GoogleTest streams the message only when the expectation fails, which is when notes is
        // not empty, so notes[0] exists whenever it is read.
        EXPECT_TRUE(r.p.notes.empty()) << r.p.notes[0];
    }
    // The Declared* cases depend on this check: their declared dimensions must not lead to any
    // allocation above the bound.
    EXPECT_LE(r.largest, image_reading::allocation_bound);
}

std::vector<colour> some(size_t n) {
    return distinct_colours(n);
}

// Each case checks what was read against the same colours that built the table, so an entry read
// from the wrong offset or in the wrong byte order shows up as a mismatch.
INSTANTIATE_TEST_SUITE_P(
    Bmp, BmpReads,
    testing::Values(
        // Windows' info header: all 2^bits entries, or biClrUsed of them.
        ReadCase{"Eight256", bmp_file({.table = some(256)}), some(256), nullptr},
        ReadCase{"EightUsed5", bmp_file({.used = 5, .table = some(5)}), some(5), nullptr},
        ReadCase{"EightUsed1", bmp_file({.used = 1, .table = some(1)}), some(1), nullptr},
        ReadCase{"Four16", bmp_file({.bits = 4, .table = some(16)}), some(16), nullptr},
        ReadCase{"FourUsed3", bmp_file({.bits = 4, .used = 3, .table = some(3)}), some(3), nullptr},
        ReadCase{"Two4", bmp_file({.bits = 2, .table = some(4)}), some(4), nullptr},
        ReadCase{"One2",
                 bmp_file({.bits = 1, .table = {{0, 0, 0}, {255, 255, 255}}}),
                 {{0, 0, 0}, {255, 255, 255}},
                 nullptr},
        ReadCase{"RunLengthEight", bmp_file({.used = 4, .compression = 1, .table = some(4)}),
                 some(4), nullptr},
        ReadCase{"RunLengthFour",
                 bmp_file({.bits = 4, .used = 2, .compression = 2, .table = some(2)}), some(2),
                 nullptr},
        // The later headers: masks and colour spaces inside them, the table after.
        ReadCase{"Header52", bmp_file({.header = 52, .used = 7, .table = some(7)}), some(7),
                 nullptr},
        ReadCase{"Header56", bmp_file({.header = 56, .used = 7, .table = some(7)}), some(7),
                 nullptr},
        ReadCase{"Header108", bmp_file({.header = 108, .bits = 4, .table = some(16)}), some(16),
                 nullptr},
        ReadCase{"Header124", bmp_file({.header = 124, .used = 9, .table = some(9)}), some(9),
                 nullptr},
        // OS/2: 3-byte entries after the core header, 4-byte ones after version 2's.
        ReadCase{"Core8", bmp_file({.header = 12, .table = some(256)}), some(256), nullptr},
        ReadCase{"Core4", bmp_file({.header = 12, .bits = 4, .table = some(16)}), some(16),
                 nullptr},
        ReadCase{"Core1", bmp_file({.header = 12, .bits = 1, .table = some(2)}), some(2), nullptr},
        ReadCase{"Os2Short16", bmp_file({.header = 16, .bits = 4, .table = some(16)}), some(16),
                 nullptr},
        // In OS/2's version 2 header, compression 3 is a Huffman code for 1-bit pixels.
        ReadCase{"Os2Huffman",
                 bmp_file({.header = 64, .bits = 1, .used = 2, .compression = 3, .table = some(2)}),
                 some(2), nullptr},
        // A count only implied (no biClrUsed) gives way to the pixels' offset, and says so.
        ReadCase{"CoreTableShortOfItsDepth",
                 bmp_file({.header = 12, .table = some(5), .pixels_at = 26 + 15}), some(5),
                 "holds 5 colours before its pixels, fewer than the 256 values of its 8-bit"},
        ReadCase{"ImpliedTableShortOfItsDepth",
                 bmp_file({.bits = 4, .table = some(1), .pixels_at = 54 + 6}), some(1),
                 "holds 1 colour before its pixels"},
        // Room to spare before the pixels: the count still decides.
        ReadCase{"GapBeforePixels", bmp_file({.used = 2, .table = some(2), .pixels_at = 2000}),
                 some(2), nullptr},
        // Sizes no reader may allocate from: the file is a few hundred bytes.
        ReadCase{"Declared100000Square",
                 bmp_file({.used = 3, .table = some(3), .width = 100000, .height = 100000}),
                 some(3), nullptr},
        ReadCase{"Declared1By100000",
                 bmp_file({.used = 3, .table = some(3), .width = 1, .height = 100000}), some(3),
                 nullptr},
        ReadCase{"DeclaredTopDown",
                 bmp_file({.used = 3, .table = some(3), .width = 100000, .height = -100000}),
                 some(3), nullptr},
        ReadCase{"DeclaredLargestCore",
                 bmp_file({.header = 12, .bits = 1, .table = some(2), .width = -1, .height = -1}),
                 some(2), nullptr},
        ReadCase{"NoPixels", bmp_file({.used = 2, .table = some(2), .pixel_bytes = 0}), some(2),
                 nullptr}));

using BadCase = image_reading::bad_case;

class BmpRefuses : public testing::TestWithParam<BadCase> {};

TEST_P(BmpRefuses, WithItsReason) {
    image_reading::expect_refused(format::bmp, GetParam());
}

// Shrinks the file to size bytes. For example, cutting to 17 keeps the 14-byte file header and 3
// bytes of the info header's size field.
bytes_out cut(bytes_out file, size_t size) {
    file.resize(size);
    return file;
}

// The offsets in these messages follow from bmp_file. In UsedIntoPixels the table starts at 54,
// and 4 written entries put the pixels at 70, while 5 colours would need bytes up to 74.
INSTANTIATE_TEST_SUITE_P(
    Bmp, BmpRefuses,
    testing::Values(
        BadCase{"Empty", {}, "does not begin with 'BM'"},
        BadCase{"OtherSignature", image_bytes::text("BA\x28\0\0\0"), "does not begin with 'BM'"},
        BadCase{"FileHeaderCut", cut(bmp_file({.table = some(256)}), 17),
                "ends inside its headers (it has 17 bytes)"},
        BadCase{"InfoHeaderCut", cut(bmp_file({.table = some(256)}), 53),
                "ends inside its 40-byte info header"},
        BadCase{"UnknownHeaderSize", bmp_file({.header = 20, .table = some(256)}),
                "info header size (20) is not one BMP has"},
        BadCase{"HugeHeaderSize",
                join({cut(bmp_file({.table = some(2)}), 14), le32(0xFFFFFFF0u), filled(60, 8)}),
                "(4294967280)"},
        // Truecolour and embedded images have no table.
        BadCase{"Sixteen", bmp_file({.bits = 16}), "a truecolour BMP (16 bits per pixel)"},
        BadCase{"TwentyFour", bmp_file({.bits = 24}), "(24 bits per pixel) has no colour table"},
        BadCase{"ThirtyTwo", bmp_file({.header = 124, .bits = 32, .compression = 3}),
                "(32 bits per pixel)"},
        BadCase{"CoreTwentyFour", bmp_file({.header = 12, .bits = 24}), "(24 bits per pixel)"},
        BadCase{"JpegInside", bmp_file({.header = 124, .bits = 0, .compression = 4}),
                "pixels are a JPEG or PNG image"},
        BadCase{"ThreeBits", bmp_file({.bits = 3, .table = some(8)}),
                "3 bits per pixel is not a BMP depth"},
        // Bit-field masks would stand between a 40-byte header and the table.
        BadCase{"BitFieldsOnEightBits", bmp_file({.compression = 3, .table = some(256)}),
                "an 8-bit BMP cannot have bit-field masks (compression 3)"},
        BadCase{"AlphaBitFieldsOnFourBits",
                bmp_file({.bits = 4, .compression = 6, .table = some(16)}),
                "a 4-bit BMP cannot have bit-field masks (compression 6)"},
        BadCase{"BitFieldsInV5", bmp_file({.header = 124, .compression = 3, .table = some(256)}),
                "compression 3"},
        // Counts that lie.
        BadCase{"UsedAboveDepth", bmp_file({.bits = 4, .used = 17, .table = some(17)}),
                "says it uses 17 colours (biClrUsed); a 4-bit image has at most 16"},
        BadCase{"UsedAbove256", bmp_file({.used = 257, .table = some(256)}),
                "uses 257 colours (biClrUsed); an 8-bit image has at most 256"},
        BadCase{"UsedHuge", bmp_file({.used = 0xFFFFFFFFu, .table = some(2)}), "4294967295"},
        BadCase{"UsedIntoPixels", bmp_file({.used = 5, .table = some(4), .pixel_bytes = 40}),
                "colour table (5 colours from offset 54) runs into its pixels at offset 70"},
        BadCase{"UsedBeyondFile", bmp_file({.used = 200, .table = some(4), .pixels_at = 5000}),
                "ends inside its colour table (200 colours from offset 54)"},
        BadCase{"ImpliedBeyondFile",
                bmp_file({.bits = 4, .table = some(3), .pixels_at = 200, .pixel_bytes = 0}),
                "ends inside its colour table (16 colours from offset 54)"},
        // Offsets that lie.
        BadCase{"PixelsAtZero", bmp_file({.used = 2, .table = some(2), .pixels_at = 0}),
                "pixels start at offset 0 (bfOffBits), leaving no room for its colour table at "
                "offset 54"},
        BadCase{"PixelsInsideHeader", bmp_file({.used = 2, .table = some(2), .pixels_at = 30}),
                "start at offset 30"},
        BadCase{"PixelsInsideFirstEntry", bmp_file({.used = 2, .table = some(2), .pixels_at = 57}),
                "start at offset 57"},
        BadCase{"CorePixelsInsideFirstEntry",
                bmp_file({.header = 12, .bits = 1, .table = some(2), .pixels_at = 28}),
                "start at offset 28"}));

// table_end is the file header plus the info header plus the entries: 54 + 20 × 4, 26 + 16 × 3 for
// the three-byte core entries, and 14 + 124 + 2 × 4.
TEST(BmpCut, AtEveryLengthRefusedUntilTheTableIsWhole) {
    struct {
        const char* name;
        bmp b;
        size_t table_end;
    } cases[] = {
        {"Eight", {.used = 20, .table = some(20), .pixel_bytes = 30}, 54 + 80},
        {"Core", {.header = 12, .bits = 4, .table = some(16), .pixel_bytes = 30}, 26 + 48},
        {"V5", {.header = 124, .bits = 1, .table = some(2), .pixel_bytes = 30}, 138 + 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 30 pixel bytes place the file's end beyond table_end, so there are lengths past the
        // table's end to cut at too.
        image_reading::expect_cut_files(format::bmp, bmp_file(c.b), c.table_end);
    }
}

// Detection must name BMP, with an empty note, for every header size, whatever the extension says.
// That includes .pal and .act, and 24-bit files that the reader goes on to refuse.
TEST(BmpDetect, EveryHeaderIsFoundAsBmp) {
    for (uint32_t header : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        for (uint16_t bits : {uint16_t(1), uint16_t(8), uint16_t(24)}) {
            bytes_out file = bmp_file({.header = header, .bits = bits, .table = some(2)});
            // The empty name gives detection nothing but the bytes to go on.
            for (const char* name : {"", "image.bmp", "image.pal", "image.act"}) {
                std::string note;
                EXPECT_EQ(formats::detect_format(file, name, note), format::bmp)
                    << header << " " << bits << " " << name;
                EXPECT_EQ(note, "");
            }
        }
    }
}

} // namespace
