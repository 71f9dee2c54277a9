// PCX images written byte by byte: the 256-colour table at the end of a version 5 image, the
// header palette of a 4- to 16-colour one, every other kind refused with its reason, cut files and
// sizes that would cost memory if anything were read from them.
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

// A header is written in this member order, so a brace list such as {5, 1, 8, 1, 0, 0} sets
// version, encoding, bits, planes, width and height. The defaults are a version 5, run-length
// image of 8 bits and 1 plane, 4 by 2.
struct header {
    uint8_t version = 5, encoding = 1, bits = 8, planes = 1;
    uint16_t width = 4, height = 2;
    std::vector<colour> palette16 = {}; // the header's 16 entries (the rest 0xEE)
};

bytes_out triplets(const std::vector<colour>& colours) {
    bytes_out out;
    for (const colour& c : colours)
        out.insert(out.end(), {c.r, c.g, c.b});
    return out;
}

// This builds the 128-byte header. It holds 0x0A, version, encoding and bits; then the window's
// corners; 72 twice; the 48-byte header palette; a zero and the plane count; bytes per line; and
// 1. The rest is zero.
bytes_out pcx_header(const header& h) {
    bytes_out palette = triplets(h.palette16);
    palette.resize(48, 0xEE);
    // Bytes per line are rounded up to an even count. Width 4 at 8 bits gives (32+7)/8 = 4, then 5
    // & 0xFFFE = 4. Width 8 at 1 bit gives 1, then 2.
    uint16_t line = uint16_t((h.width * h.bits + 7) / 8 + 1) & 0xFFFE;
    // The window's far corner is width - 1, so a width of 0 wraps to 0xFFFF and declares 65536
    // columns. The same holds for height.
    bytes_out out = join({{0x0A, h.version, h.encoding, h.bits},
                          le16(0),
                          le16(0),
                          le16(uint16_t(h.width - 1)),
                          le16(uint16_t(h.height - 1)),
                          le16(72),
                          le16(72),
                          palette,
                          {0, h.planes},
                          le16(line),
                          le16(1)});
    out.resize(128, 0);
    return out;
}

// A 256-colour image: header, a few bytes of run-length pixels (none of them 0x0C), the table.
bytes_out pcx256(const std::vector<colour>& table, const header& h = {},
                 bytes_out pixels = {0xC8, 0x01, 0xC8, 0x02}) {
    // The table is padded with black to all 256 entries, which is why a map of five colours reads
    // as five then black.
    bytes_out colours = triplets(table);
    colours.resize(768, 0);
    // The 0x0C marker sits just before the 768-byte table, so it lies 769 bytes from the file's
    // end.
    return join({pcx_header(h), pixels, {0x0C}, colours});
}

// An image of 16 colours or fewer: the header and a few pixel bytes.
bytes_out pcx16(uint8_t version, uint8_t bits, uint8_t planes, const std::vector<colour>& c16) {
    // The 16-colour header declares 8 by 2 pixels, run-length encoded, and is followed by eight
    // pixel bytes.
    return join({pcx_header({version, 1, bits, planes, 8, 2, c16}), filled(8, 0xC1)});
}

struct ReadCase {
    const char* name;
    bytes_out file;
    // Its size is also the count the map must say it found.
    std::vector<colour> expected; // every colour, in order
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class PcxReads : public testing::TestWithParam<ReadCase> {};

TEST_P(PcxReads, EveryColourInOrder) {
    const ReadCase& c = GetParam();
    image_reading::result r = image_reading::read_probed(format::pcx, c.file);
    ASSERT_TRUE(r.read) << r.error;
    EXPECT_EQ(r.p.bits, 8);
    EXPECT_EQ(r.p.found, c.expected.size());
    ASSERT_EQ(r.p.colours.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_EQ(r.p.colours[i], c.expected[i]) << "entry " << i;
    EXPECT_TRUE(r.p.notes.empty());
    EXPECT_LE(r.largest, image_reading::allocation_bound);
}

// Fills c with black up to n entries, as a 768-byte table read in full does.
std::vector<colour> padded(std::vector<colour> c, size_t n) {
    c.resize(n, {0, 0, 0});
    return c;
}

const std::vector<colour> five = {{255, 0, 0}, {0, 0, 255}, {16, 32, 48}, {64, 80, 96}, {1, 2, 3}};
const std::vector<colour> sixteen = distinct_colours(16);

std::vector<colour> first(size_t n, const std::vector<colour>& c) {
    return {c.begin(), c.begin() + std::ptrdiff_t(n)};
}

// The 16-colour reads keep 2 to the power of bits times planes entries: 1 bit on 3 planes keeps 8,
// and 2 bits on 1 plane keeps 4. "Uncompressed" uses encoding 0 with a width of 4. "HeaderOnly" is
// just the 128 bytes, since its palette is in the header.
INSTANTIATE_TEST_SUITE_P(
    Pcx, PcxReads,
    testing::Values(
        ReadCase{"Table256", pcx256(distinct_colours(256)), distinct_colours(256)},
        ReadCase{"FiveColoursThenBlack", pcx256(five), padded(five, 256)},
        // The table is found from the end: pixels holding 0x0C anywhere do not matter.
        ReadCase{"PixelsHoldTheMarker", pcx256(five, {}, filled(800, 0x0C)), padded(five, 256)},
        ReadCase{"NoPixelsAtAll", pcx256(five, {}, {}), padded(five, 256)},
        ReadCase{"Uncompressed", pcx256(five, {5, 0, 8, 1, 4}, {0, 1, 2, 3}), padded(five, 256)},
        // The largest a PCX can declare, in a file of 905 bytes.
        ReadCase{"Declared65536Square", pcx256(five, {5, 1, 8, 1, 0, 0}), padded(five, 256)},
        ReadCase{"Declared1By65536", pcx256(five, {5, 1, 8, 1, 1, 0}), padded(five, 256)},
        // Up to 16 colours: the header's palette, as many entries as the pixels can name.
        ReadCase{"FourBitsOnePlane", pcx16(5, 4, 1, sixteen), sixteen},
        ReadCase{"OneBitFourPlanes", pcx16(5, 1, 4, sixteen), sixteen},
        ReadCase{"OneBitFourPlanesVersion2", pcx16(2, 1, 4, sixteen), sixteen},
        ReadCase{"OneBitFourPlanesVersion4", pcx16(4, 1, 4, sixteen), sixteen},
        ReadCase{"OneBitThreePlanes", pcx16(5, 1, 3, sixteen), first(8, sixteen)},
        ReadCase{"TwoBitsOnePlane", pcx16(5, 2, 1, sixteen), first(4, sixteen)},
        ReadCase{"OneBitTwoPlanes", pcx16(5, 1, 2, sixteen), first(4, sixteen)},
        ReadCase{"TwoBitsTwoPlanes", pcx16(5, 2, 2, sixteen), sixteen},
        ReadCase{"HeaderOnly", pcx_header({5, 1, 4, 1, 65535, 65535, sixteen}), sixteen}));

using BadCase = image_reading::bad_case;

class PcxRefuses : public testing::TestWithParam<BadCase> {};

TEST_P(PcxRefuses, WithItsReason) {
    image_reading::expect_refused(format::pcx, GetParam());
}

bytes_out cut(bytes_out file, size_t size) {
    file.resize(size);
    return file;
}

bytes_out with_byte(bytes_out file, size_t at, uint8_t value) {
    file.at(at) = value;
    return file;
}

// 128 + 768 bytes: the marker would have to be inside the header.
bytes_out header_then_table() {
    bytes_out out = join({pcx_header({}), filled(768, 7)});
    out[127] = 0x0C;
    return out;
}

// In "NoMarker", byte 132 is the marker, just after the four pixel bytes. In "MarkerOneByteOff",
// the extra byte moves the place 769 bytes from the end onto the table's first byte.
INSTANTIATE_TEST_SUITE_P(
    Pcx, PcxRefuses,
    testing::Values(
        BadCase{"Empty", {}, "does not begin with 0x0A"},
        BadCase{"OtherFirstByte", with_byte(pcx256(five), 0, 0x0B), "does not begin with 0x0A"},
        BadCase{"HeaderCut", cut(pcx_header({}), 127),
                "ends inside its 128-byte header (it has 127 bytes)"},
        BadCase{"Version1", pcx256(five, {1}), "version 1 and encoding 1 are not PCX's"},
        BadCase{"Version6", pcx256(five, {6}), "version 6"},
        BadCase{"Encoding2", pcx256(five, {5, 2}), "encoding 2"},
        BadCase{"TableBeforeVersion5", pcx256(five, {3}),
                "256-colour PCX of version 3 has no colour table (only version 5"},
        BadCase{"NoMarker", with_byte(pcx256(five), 128 + 4, 0x0D), "no 0x0C 769 bytes before"},
        BadCase{"MarkerOneByteOff", join({pcx256(five), {0}}), "no 0x0C 769 bytes before"},
        BadCase{"HeaderAndTableWithoutMarker", header_then_table(), "no 0x0C 769 bytes before"},
        BadCase{"OnlyTheHeader", pcx_header({}), "no colour table at its end"},
        BadCase{"Truecolour", pcx256(five, {5, 1, 8, 3}),
                "a truecolour PCX (8 bits, 3 planes) has no colour table"},
        BadCase{"TruecolourWithAlpha", pcx256(five, {5, 1, 8, 4}), "8 bits, 4 planes"},
        BadCase{
            "BlackAndWhite", pcx16(2, 1, 1, sixteen),
            "a 2-colour PCX (1 bit, 1 plane) is not read: most programs show it black and white"},
        BadCase{"SixteenColoursVersion3", pcx16(3, 1, 4, sixteen),
                "a 16-colour PCX of version 3 holds no palette"},
        BadCase{"SixteenColoursVersion0", pcx16(0, 4, 1, sixteen), "version 0 holds no palette"},
        BadCase{"EightColoursVersion3", pcx16(3, 1, 3, sixteen), "an 8-colour"},
        BadCase{"FourBitsTwoPlanes", pcx16(5, 4, 2, sixteen),
                "a PCX of 4 bits, 2 planes is not one this tool reads"},
        BadCase{"ThreeBits", pcx16(5, 3, 1, sixteen), "3 bits, 1 plane"},
        BadCase{"NoPlanes", pcx256(five, {5, 1, 8, 0}), "8 bits, 0 planes"},
        BadCase{"TwoPlanesOf8Bits", pcx256(five, {5, 1, 8, 2}), "8 bits, 2 planes"}));

// Setting readable_from to the whole size makes every shorter prefix a case that must be refused.
TEST(PcxCut, AtEveryLengthRefusedUntilWhole) {
    // The table is found from the end, so no cut of a 256-colour image can be read.
    bytes_out file = pcx256(distinct_colours(256));
    image_reading::expect_cut_files(format::pcx, file, file.size());
}

TEST(PcxCut, SixteenColoursReadOnceTheHeaderIsWhole) {
    // Once the 128-byte header is whole, the palette is there, so prefixes of 128 bytes or more
    // read the same as the whole file.
    image_reading::expect_cut_files(format::pcx, pcx16(5, 1, 4, sixteen), 128);
}

TEST(PcxDetect, ItsImagesAreFoundAsPcx) {
    // Kinds that are refused when read, such as black and white or truecolour, are still found as
    // PCX. This holds for any name, whether empty or ending in .pal, and no note is given.
    for (const bytes_out& file : {pcx256(five), pcx256(five, {5, 0}), pcx16(5, 1, 4, sixteen),
                                  pcx16(2, 1, 1, sixteen), pcx256(five, {5, 1, 8, 3})}) {
        for (const char* name : {"", "image.pcx", "image.PCX", "image.pal"}) {
            std::string note;
            EXPECT_EQ(formats::detect_format(file, name, note), format::pcx) << name;
            EXPECT_EQ(note, "");
        }
    }
}

} // namespace
