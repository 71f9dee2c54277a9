// Damaged and hostile files, one table for every reader: each is refused with its reason, and no
// reader reads a byte outside the buffer (the sanitizer build runs this table too).
#include <gtest/gtest.h>

#include "fixtures.h"

namespace {

using fixtures::bytes;
using formats::format;

// One refusal case: the format to read, the file's bytes, and text that the reader's error message
// must contain.
struct BadCase {
    const char* name;
    format f;
    formats::bytes_out file;
    // Only needs to appear somewhere in the error, since the test searches for it with find, so a
    // case can pin a whole sentence or just the number it must quote.
    const char* error; // words the reason holds
};

// Lets GoogleTest print a failing parameter by its name instead of dumping the file's bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

// Little-endian, lowest byte first: le32(0x01020304) gives {04, 03, 02, 01}. RIFF sizes and counts
// are built with this.
formats::bytes_out le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// Big-endian, highest byte first: be32(0x01020304) gives {01, 02, 03, 04}. PNG chunk lengths and
// CRCs are written this way.
formats::bytes_out be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
// Concatenates the parts in order; an empty part adds nothing, so join({}) is an empty file.
formats::bytes_out join(std::initializer_list<formats::bytes_out> parts) {
    formats::bytes_out out;
    for (const formats::bytes_out& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The CRC-32 that PNG chunks carry, worked bit by bit with the reflected polynomial 0xEDB88320 and
// no lookup table.
uint32_t crc(const formats::bytes_out& data) {
    // Starts with all bits set and is inverted again at the end, as the standard requires; without
    // both steps the result would not match what a reader computes.
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// A chunk with its length and a correct CRC unless told otherwise.
formats::bytes_out chunk(const std::string& type, formats::bytes_out data, bool good_crc = true) {
    // The CRC covers the chunk type and its data, but not the length, so both are joined before it
    // is computed.
    formats::bytes_out typed = join({bytes(type), data});
    // The length field counts the data bytes only. With good_crc false the lowest CRC bit is
    // flipped, which gives a wrong CRC while the chunk keeps its size.
    return join({be32(uint32_t(data.size())), typed, be32(crc(typed) ^ (good_crc ? 0 : 1))});
}

// The eight-byte PNG signature; PngNoSignature changes one letter of it.
const formats::bytes_out png_signature = bytes("\x89PNG\r\n\x1A\n");
// A header chunk with 13 data bytes, shared by the PNG cases so that only the palette chunk and
// the chunk order vary between them.
const formats::bytes_out ihdr = chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 3, 0, 0, 0});
const formats::bytes_out idat = chunk("IDAT", {0x78, 0x9c, 0x63, 0x60, 0, 0, 0, 2, 0, 1});
// An end chunk has no data, so it is 12 bytes: length 0, the type, and the CRC of the type alone.
const formats::bytes_out iend = chunk("IEND", {});

// Builds a RIFF palette: "RIFF", riff_size, "PAL data", data_size, then version and count as
// little-endian 16-bit values, followed by entries_there four-byte entries. The sizes are written
// as given, so a case can make them disagree with the bytes present.
formats::bytes_out riff_with(uint32_t riff_size, uint32_t data_size, uint16_t count,
                             size_t entries_there, uint16_t version = 0x0300) {
    // The fixed part is 24 bytes. For example, riff_with(24, 12, 3, 2) adds 8 bytes of entries, so
    // the file is 32 bytes. The data chunk of 12 covers the version, the count and 2 entries, but
    // the count says 3.
    formats::bytes_out out =
        join({bytes("RIFF"),
              le32(riff_size),
              bytes("PAL data"),
              le32(data_size),
              {uint8_t(version), uint8_t(version >> 8), uint8_t(count), uint8_t(count >> 8)}});
    // Each entry is four bytes of 7. The tests only need the entries to take up room, not to hold
    // particular colours.
    out.resize(out.size() + 4 * entries_there, 7);
    return out;
}

// "GIF89a" and a logical screen descriptor whose packed field comes from the caller, so a case can
// declare or leave out a global colour table.
formats::bytes_out gif_header(uint8_t packed) {
    return join({bytes("GIF89a"), {1, 0, 1, 0, packed, 0, 0}});
}

class BadInput : public testing::TestWithParam<BadCase> {};

// Every reader gets the same check: it refuses the file, explains why, and leaves the caller's
// palette untouched.
TEST_P(BadInput, RefusedWithItsReason) {
    const BadCase& c = GetParam();
    formats::palette p;
    // Seeded with one colour so that the final check can detect any write, even a partial one,
    // made before the refusal.
    p.colours = {{1, 2, 3}};
    std::string error;
    EXPECT_FALSE(formats::read_palette(c.f, c.file, p, error));
    // Prints the whole error when the expected words are missing, so a changed message is easy to
    // match up.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // A refused file leaves the palette as it was.
    EXPECT_EQ(p.colours, (std::vector<formats::colour>{{1, 2, 3}}));
}

std::string jasc(const std::string& count, const std::string& lines) {
    // count and lines go in as written, which lets a case put a non-number, a negative or a huge
    // value where the count belongs.
    return "JASC-PAL\r\n0100\r\n" + count + "\r\n" + lines;
}

// One suite for every format. In the binary-junk cases, bytes that cannot be printed must come
// back as '?' in the message; the long-line case must be shortened and end in "...".
INSTANTIATE_TEST_SUITE_P(
    Readers, BadInput,
    testing::Values(
        // The header-less tables: the size is all there is to check.
        BadCase{"VgaEmpty", format::vga, {}, "768 bytes; this file has 0 bytes"},
        BadCase{"VgaShort", format::vga, formats::bytes_out(767), "has 767 bytes"},
        BadCase{"VgaLong", format::vga, formats::bytes_out(769), "has 769 bytes"},
        BadCase{"RawShort", format::raw, formats::bytes_out(3), "has 3 bytes"},
        BadCase{"ActOddSize", format::act, formats::bytes_out(770), "768 or 772 bytes"},
        BadCase{"ActCountZero", format::act, join({formats::bytes_out(768), {0, 0, 0xFF, 0xFF}}),
                "count 0"},
        BadCase{"ActCountTooLarge", format::act,
                join({formats::bytes_out(768), {0x01, 0x01, 0xFF, 0xFF}}), "count 257"},
        BadCase{"ActTransparentBeyond", format::act, join({formats::bytes_out(768), {0, 16, 1, 0}}),
                "transparent index 256"},
        // JASC: counts that lie, fields out of range or missing or extra.
        BadCase{"JascEmpty", format::jasc, {}, "first line is not 'JASC-PAL'"},
        BadCase{"JascWrongVersion", format::jasc, bytes("JASC-PAL\n0200\n1\n1 2 3\n"),
                "version is not '0100'"},
        BadCase{"JascNoCount", format::jasc, bytes("JASC-PAL\n0100\n"), "no colour count"},
        BadCase{"JascCountHuge", format::jasc, bytes(jasc("100000", "1 2 3\r\n")),
                "'100000' is not a colour count"},
        BadCase{"JascCountNegative", format::jasc, bytes(jasc("-1", "1 2 3\r\n")),
                "'-1' is not a colour count"},
        BadCase{"JascCountZero", format::jasc, bytes(jasc("0", "")), "'0' is not a colour count"},
        BadCase{"JascCountNotANumber", format::jasc, bytes(jasc("sixteen", "1 2 3\r\n")),
                "'sixteen' is not"},
        BadCase{"JascCountAboveLines", format::jasc, bytes(jasc("3", "1 2 3\r\n4 5 6\r\n")),
                "says 3 colours but holds 2"},
        BadCase{"JascCountBelowLines", format::jasc, bytes(jasc("1", "1 2 3\r\n4 5 6\r\n")),
                "says 1 colours but holds 2"},
        BadCase{"JascComponentTooLarge", format::jasc, bytes(jasc("1", "1 256 3\r\n")),
                "line 4: '256' is not a component from 0 to 255"},
        BadCase{"JascComponentNegative", format::jasc, bytes(jasc("1", "1 -2 3\r\n")),
                "'-2' is not a component"},
        BadCase{"JascComponentNotNumber", format::jasc, bytes(jasc("1", "1 x 3\r\n")),
                "'x' is not a component"},
        BadCase{"JascMissingField", format::jasc, bytes(jasc("1", "1 2\r\n")),
                "a colour is three components"},
        BadCase{"JascExtraField", format::jasc, bytes(jasc("1", "1 2 3 4\r\n")),
                "a colour is three components"},
        BadCase{"JascBinaryJunkShownSafely", format::jasc, bytes(jasc("1", "1 2 \x01\xff\r\n")),
                "'?\?' is not a component"},
        // RIFF: sizes beyond the end, counts beyond the chunk.
        BadCase{"RiffShort", format::riff, bytes("RIFF\0\0"), "no 'RIFF' ... 'PAL ' header"},
        BadCase{"RiffSizeBeyondEnd", format::riff, riff_with(1000, 8, 1, 1), "reaches beyond"},
        BadCase{"RiffSizeHuge", format::riff, riff_with(0xFFFFFFFFu, 8, 1, 1), "reaches beyond"},
        BadCase{"RiffChunkBeyondEnd", format::riff, riff_with(20, 0xFFFFFFF0u, 1, 1),
                "chunk's size"},
        BadCase{"RiffCountBeyondChunk", format::riff, riff_with(24, 12, 3, 2),
                "count says 3 colours but the data chunk holds 2"},
        BadCase{"RiffCountZero", format::riff, riff_with(16, 4, 0, 0), "no colours"},
        BadCase{"RiffDataTooShort", format::riff, riff_with(14, 2, 0, 0), "too short"},
        BadCase{"RiffWrongVersion", format::riff, riff_with(20, 8, 1, 1, 0x0100),
                "version is 0x0100"},
        BadCase{"RiffNoData", format::riff,
                join({bytes("RIFF"), le32(16), bytes("PAL junk"), le32(4), bytes("abcd")}),
                "no data chunk"},
        // GIMP.
        BadCase{"GimpNoHeader", format::gpl, bytes("1 2 3\n"), "not a GIMP palette"},
        BadCase{"GimpNoColours", format::gpl, bytes("GIMP Palette\nName: x\n#\n"), "no colours"},
        BadCase{"GimpComponentTooLarge", format::gpl, bytes("GIMP Palette\n1 2 300 big\n"),
                "line 2: '300' is not a component"},
        BadCase{"GimpMissingComponent", format::gpl, bytes("GIMP Palette\n1 2\n"),
                "needs three components"},
        BadCase{"GimpNameWhereANumberGoes", format::gpl, bytes("GIMP Palette\n1 Red 2 3\n"),
                "'Red' is not a component"},
        // Hex.
        BadCase{"HexEmpty", format::hex, bytes("\n\n"), "no colours"},
        BadCase{"HexFiveDigits", format::hex, bytes("ff000\n"), "'ff000' is not a colour"},
        BadCase{"HexEightDigits", format::hex, bytes("ff0000ff\n"), "is not a colour"},
        BadCase{"HexNotHex", format::hex, bytes("ff0000\nzz0000\n"), "line 2: 'zz0000'"},
        BadCase{"HexComment", format::hex, bytes("# palette\nff0000\n"), "line 1"},
        // paint.net.
        BadCase{"TxtEmpty", format::txt, {}, "no colours in the file"},
        BadCase{"TxtBlankLines", format::txt, bytes("\n \r\n\t\n"), "no colours in the file"},
        BadCase{"TxtOnlyComments", format::txt,
                bytes("; paint.net Palette File\r\n;FF000000\r\n\r\n"), "no colours in the file"},
        BadCase{"TxtSevenDigits", format::txt, bytes("FF000000\nFF00000\n"),
                "line 2: 'FF00000' is not a colour written AARRGGBB"},
        BadCase{"TxtNineDigits", format::txt, bytes("; x\r\nFF0000000\r\n"),
                "line 2: 'FF0000000' is not a colour"},
        BadCase{"TxtSixDigits", format::txt, bytes("ff0000\n"), "line 1: 'ff0000' is not"},
        BadCase{"TxtGarbageLine", format::txt, bytes("; p\nFF000000\n\nhello world\nFF000000\n"),
                "line 4: 'hello world' is not a colour written AARRGGBB"},
        BadCase{"TxtHashBeforeColour", format::txt, bytes("#FF000000\n"), "line 1: '#FF000000'"},
        BadCase{"TxtBlanksInsideColour", format::txt, bytes("FF 00 00 00\n"), "line 1"},
        BadCase{"TxtNotHex", format::txt, bytes("FF00000G\n"), "'FF00000G' is not"},
        BadCase{"TxtBinaryJunkShownSafely", format::txt,
                bytes("FF\x01\xff"
                      "0000\n"),
                "'FF??0000' is not"},
        BadCase{"TxtCommentWithControlBytes", format::txt, bytes("FF000000\n; \x01\x02\n"),
                "line 2: a comment holds control bytes: '; ?\?'"},
        BadCase{"TxtNulInFirstComment", format::txt,
                bytes(std::string("; a\0b\r\nFF000000\r\n", 17)), "line 1: a comment holds"},
        BadCase{"TxtLongLineShortened", format::txt, bytes(std::string(5000, 'F') + "\n"),
                "'FFFFFFFFFFFFFFFFFFFFFFFF...' is not"},
        // PNG: the palette missing, too long, after the image data, damaged; lengths that lie.
        BadCase{"PngNoSignature", format::png, bytes("\x89PNX\r\n\x1A\n"), "no PNG signature"},
        BadCase{"PngNoPalette", format::png, join({png_signature, ihdr, idat, iend}),
                "no palette (PLTE) before its image data"},
        BadCase{"PngOnlyHeader", format::png, join({png_signature, ihdr, iend}),
                "has no palette (PLTE)"},
        BadCase{"PngPaletteAfterData", format::png,
                join({png_signature, ihdr, idat, chunk("PLTE", {1, 2, 3}), iend}),
                "comes after its image data"},
        BadCase{"PngPaletteTooLong", format::png,
                join({png_signature, ihdr, chunk("PLTE", formats::bytes_out(771)), idat, iend}),
                "is 771 bytes"},
        BadCase{"PngPaletteNotThrees", format::png,
                join({png_signature, ihdr, chunk("PLTE", {1, 2, 3, 4}), idat}), "is 4 bytes"},
        BadCase{"PngPaletteEmpty", format::png, join({png_signature, ihdr, chunk("PLTE", {})}),
                "is 0 bytes"},
        BadCase{"PngPaletteBadCrc", format::png,
                join({png_signature, ihdr, chunk("PLTE", {1, 2, 3}, false)}), "CRC"},
        BadCase{"PngLengthBeyondEnd", format::png,
                join({png_signature, ihdr, be32(0x7FFFFFF0u), bytes("PLTE12345678")}),
                "reaches beyond the file"},
        BadCase{"PngTruncatedInChunkHeader", format::png, join({png_signature, ihdr, {0, 0}}),
                "ends before its palette"},
        BadCase{"PngNoHeaderFirst", format::png, join({png_signature, chunk("PLTE", {1, 2, 3})}),
                "does not begin with its header"},
        // GIF: no tables, tables cut short, blocks that lie.
        BadCase{"GifNoSignature", format::gif, bytes("GIF90a"), "no GIF87a or GIF89a"},
        BadCase{"GifHeaderCut", format::gif, bytes("GIF89a\x01\x00"), "inside its header"},
        BadCase{"GifGlobalTableCut", format::gif, join({gif_header(0x87), formats::bytes_out(700)}),
                "inside its colour table"},
        BadCase{
            "GifNoTablesAtAll", format::gif,
            join({gif_header(0x00), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 2, 2, 0x4C, 1, 0, 0x3B}}),
            "has no colour table"},
        BadCase{"GifNothingAfterHeader", format::gif, gif_header(0x00),
                "ends before a colour table"},
        BadCase{"GifLocalTableCut", format::gif,
                join({gif_header(0x00), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x81, 1, 2, 3}}),
                "inside its colour table"},
        BadCase{"GifExtensionRunsOff", format::gif,
                join({gif_header(0x00), {0x21, 0xF9, 200, 1, 2}}), "ends before a colour table"},
        BadCase{"GifUnknownBlock", format::gif, join({gif_header(0x00), {0x99}}),
                "unknown block (153)"}));

} // namespace
