// Aseprite sprites: a file Aseprite wrote, sprites written chunk by chunk as the format lays them
// out (the new palette chunk, the old ones, more than 256 entries, later frames left alone), chunk
// sizes and counts that lie, and the swatch-or-sprite question for .ase files.
#include <algorithm>
#include <cstddef>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "swatch_bytes.h"

namespace {

using formats::bytes_out;
using formats::colour;
using formats::format;
using namespace swatch;

// Chunk type codes that chunk() writes into each chunk header. A frame with palette_chunk beside
// old_chunk or six_bit_chunk reads from palette_chunk alone. Colours from six_bit_chunk are scaled
// from 0..63 up to 8 bits.
constexpr uint16_t palette_chunk = 0x2019, old_chunk = 0x0004, six_bit_chunk = 0x0011;
// These are non-palette chunk types. They sit around palette chunks so the reader has to step past
// them by their size fields to reach, or miss, a palette.
constexpr uint16_t layer_chunk = 0x2004, cel_chunk = 0x2005;

// A 1-frame 16 x 16 indexed sprite Aseprite wrote (indexed.aseprite from the npm package
// ase-parser 0.0.19; MIT License, Copyright (c) 2019 Ronin). Its first frame holds a colour
// profile, an old palette chunk (0x0004) of the 16 C64 colours, two layers and two compressed
// cels, and no 0x2019 chunk.
const bytes_out written_by_aseprite =
    from_hex("e2020000e0a501000001000108000100000064000000000000000000000000001000010100000000"
             "10001000000000000000000000000000000000000000000000000000000000000000000000000000"
             "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
             "000000000000000062020000faf10600640000000600000016000000072001000000000000000000"
             "0000000000003a000000040001000010000000ffffff88393267b6bd8b3f9655a04940318dbfce72"
             "8b5429574200b8696250505078787894e0897869c49f9f9f22000000042003000000000000000000"
             "0000ff0000000a004261636b67726f756e641f0000000420030000000000000000000000ff000000"
             "07004c6179657220316e0000000520000000000000ff02000000000000000000010001789cedc101"
             "010000008090feafee080a0000000000000000000000000000000000000000000000000000000000"
             "000000000000000000000000000000000000000000000000000000000000000000006a000f000153"
             "0100000520010000000000ff02000000000000000000010001789cedcfcb0143500000412408f9f5"
             "dfad22d6e11d663a98696ae668891e51ecfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfb"
             "fbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbfbdf"
             "f27f466bb4457be4efefefefefefefefefefefefefefefefefefefefefefefefefefefefefefefef"
             "efefefefefefefefefefefefefefefefefefefefefefefefefefefefef3fc2ff151dd119bd237f7f"
             "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f"
             "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7fff11fe9fe81bfda27fe4efefefefefefefefefefef"
             "efefefefefefefefefefefefefefefefefefefefefefefefefefefefefefefefefefefefefefefef"
             "efefefefefefefefefef3fc2ff023dc6806a");

// These are the colours expected from the old palette chunk of written_by_aseprite, in entry
// order. The WrittenByAseprite case compares the first 16 read colours to them and expects kept
// and found both to be 16.
const std::vector<colour> c64 = {
    {0, 0, 0},       {255, 255, 255}, {136, 57, 50},   {103, 182, 189},
    {139, 63, 150},  {85, 160, 73},   {64, 49, 141},   {191, 206, 114},
    {139, 84, 41},   {87, 66, 0},     {184, 105, 98},  {80, 80, 80},
    {120, 120, 120}, {148, 224, 137}, {120, 105, 196}, {159, 159, 159}};

// The size counts the 4-byte size field and the 2-byte type as well as the data. For example,
// one_red carries a 20-byte palette header plus one 6-byte entry, so its data is 26 bytes and its
// size is 32.
bytes_out chunk(uint16_t type, const bytes_out& data) {
    return join({le32(uint32_t(6 + data.size())), le16(type), data});
}

// A frame: its size, the magic, the old chunk count, a duration, two bytes, the new count.
bytes_out frame_counted(uint16_t old_count, uint32_t new_count, std::vector<bytes_out> chunks) {
    // Chunks go end to end with no padding, so each chunk's size field alone locates the next
    // chunk.
    bytes_out body;
    for (const bytes_out& c : chunks)
        body = join({body, c});
    // The 16 is the frame header: 4 size, 2 magic, 2 old count, 2 duration, 2 zero bytes and 4 new
    // count. A frame holding only one_red is 16 + 32 = 48 bytes, so FrameSizeBeyond's 49 is one
    // byte too many.
    return join({le32(uint32_t(16 + body.size())),
                 le16(0xF1FA),
                 le16(old_count),
                 le16(100),
                 {0, 0},
                 le32(new_count),
                 body});
}

// Both counts are set to the true chunk number. Cases that need the counts to disagree or to lie
// call frame_counted directly.
bytes_out frame(std::vector<bytes_out> chunks) {
    uint32_t n = uint32_t(chunks.size());
    return frame_counted(uint16_t(n), n, std::move(chunks));
}

// The 128-byte header, its file size right, then the frames.
bytes_out sprite_of_depth(uint16_t depth, std::vector<bytes_out> frames) {
    // Bytes 0..3 hold the file size and bytes 4..5 the magic. Bytes 6..7 hold the frame count,
    // which NoFrames and header_only overwrite. Width and height follow, then the depth at byte 12
    // that the RgbaSprite and GreySprite cases vary.
    bytes_out body;
    for (const bytes_out& f : frames)
        body = join({body, f});
    bytes_out header =
        join({le32(uint32_t(128 + body.size())), le16(0xA5E0), le16(uint16_t(frames.size())),
              le16(16), le16(16), le16(depth), le32(1), le16(100)});
    // Zero padding brings the header to exactly 128 bytes, so the first frame starts at frame_at.
    // With no frames, the result is a bare 128-byte header whose size field says 128.
    header.resize(128, 0);
    return join({header, body});
}

// Depth 8 is the indexed case. Only the 32- and 16-bit sprites expect a note about their pixels.
bytes_out sprite(std::vector<bytes_out> frames) {
    return sprite_of_depth(8, std::move(frames));
}

// An alpha of 255 adds nothing to the notes, while any lower alpha is counted in the alpha note. A
// non-null name sets the entry's flag word to 1 and appends a length-prefixed name.
struct entry {
    colour c;
    uint8_t alpha = 255;
    const char* name = nullptr;
};

// The size, first and last values are written as given and never checked against entries.size(),
// which is how the bad cases make them lie. The header is 20 bytes. Each entry takes 6 bytes, plus
// 2 + length when named: {red, 255, "abcdef"} takes 14.
bytes_out palette_data(uint32_t size, uint32_t first, uint32_t last, std::vector<entry> entries) {
    bytes_out out = join({le32(size), le32(first), le32(last), bytes_out(8, 0)});
    for (const entry& e : entries) {
        // The name length is the string's byte count, so "Blue \xC3\xA9" is written as 7 bytes,
        // not 6 characters.
        out = join({out, le16(e.name ? 1 : 0), {e.c.r, e.c.g, e.c.b, e.alpha}});
        if (e.name)
            out = join({out, le16(uint16_t(std::string(e.name).size())), text(e.name)});
    }
    return out;
}

// Describes a palette of exactly n entries, covering 0 to n - 1. It needs at least one entry,
// because with none n - 1 wraps to 0xFFFFFFFF.
bytes_out palette_of(std::vector<entry> entries) {
    uint32_t n = uint32_t(entries.size());
    return chunk(palette_chunk, palette_data(n, 0, n - 1, std::move(entries)));
}

// An old palette chunk's packets: entries to skip, then colours.
struct packet {
    // This is the number of entries passed over before this packet's colours land. In
    // OldChunkPacketsSkip, red and green fill entries 0 and 1, the skip of 1 puts blue at entry 3,
    // and entry 2 is left black.
    uint8_t skip;
    std::vector<colour> colours;
    // Left at -1, the count byte is the colour number. Otherwise it is written as given, which
    // allows 0 (read as 256) and a count of 4 over one colour (OldChunkColoursCut).
    int count = -1; // the count byte, where it is not the colours' number
};

// A 16-bit packet count comes first, then each packet as a skip byte, a count byte and RGB
// triples. The same layout serves old_chunk and six_bit_chunk; the latter expects components of 63
// or less.
bytes_out old_data(std::vector<packet> packets) {
    bytes_out out = le16(uint16_t(packets.size()));
    for (const packet& p : packets) {
        // The count is narrowed to a byte, so 256 colours with no explicit count would also be
        // written as 0.
        out = join({out, {p.skip, uint8_t(p.count < 0 ? p.colours.size() : size_t(p.count))}});
        for (const colour& c : p.colours)
            out = join({out, {c.r, c.g, c.b}});
    }
    return out;
}

// A fixed layer chunk of 29 bytes named "Layer". Around a palette chunk it checks that the reader
// walks past other chunk types by their sizes.
const bytes_out layer = chunk(layer_chunk, join({le16(1),
                                                 le16(0),
                                                 le16(0),
                                                 le16(0),
                                                 le16(0),
                                                 le16(0),
                                                 {255, 0, 0, 0},
                                                 le16(5),
                                                 text("Layer")}));
// A compressed cel whose data is junk: the reader never looks inside.
const bytes_out cel = chunk(cel_chunk, join({le16(0),
                                             le16(0),
                                             le16(0),
                                             {255},
                                             le16(2),
                                             bytes_out(7, 0),
                                             le16(16),
                                             le16(16),
                                             text("not zlib at all")}));

// colours is only a prefix of what is read, while kept is the full number of colours read. found
// is the number the file declares, which can exceed kept (300 against 256). names is compared
// whole. Each string in notes must occur in the note at the same index.
struct GoodCase {
    const char* name;
    bytes_out file;
    std::vector<colour> colours; // the first ones
    size_t kept, found;
    std::vector<std::string> names;
    std::vector<std::string> notes; // words each note holds, one per note said
};

// gtest uses this to label each instance by its name instead of printing the file bytes.
void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.name;
}

class AsepriteReader : public testing::TestWithParam<GoodCase> {};

TEST_P(AsepriteReader, ReadsTheFirstFramesPalette) {
    const GoodCase& c = GetParam();
    formats::palette p;
    std::string error;
    ASSERT_TRUE(formats::read_aseprite(c.file, p, error)) << error;
    // Bits is 8 in every case, including six_bit_chunk sprites, because their components are
    // scaled to 8 bits before they are stored.
    EXPECT_EQ(p.bits, 8);
    EXPECT_EQ(p.colours.size(), c.kept);
    EXPECT_EQ(p.found, c.found);
    // This has to hold before the next check, which builds a prefix of c.colours.size() from
    // p.colours.
    ASSERT_GE(p.colours.size(), c.colours.size());
    EXPECT_EQ(std::vector<colour>(p.colours.begin(), p.colours.begin() + long(c.colours.size())),
              c.colours);
    EXPECT_EQ(p.names, c.names);
    // The counts must match first so the loop below indexes p.notes in range. On failure, every
    // note read is printed.
    ASSERT_EQ(p.notes.size(), c.notes.size()) << testing::PrintToString(p.notes);
    for (size_t i = 0; i < c.notes.size(); ++i)
        EXPECT_NE(p.notes[i].find(c.notes[i]), std::string::npos) << p.notes[i];
}

// Entry i is (i, i, 255 - i % 256). The uint8_t casts wrap red and green past 255, so
// grey_ramp(258)[0] and [256] are both {0, 0, 255}. The first 256 entries are distinct.
std::vector<colour> grey_ramp(size_t n) {
    std::vector<colour> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back({uint8_t(i), uint8_t(i), uint8_t(255 - i % 256)});
    return out;
}

// Every entry keeps alpha 255 and no name, so a chunk built from these raises no alpha note and
// fills no names.
std::vector<entry> entries_of(const std::vector<colour>& colours) {
    std::vector<entry> out;
    for (const colour& c : colours)
        out.push_back({c});
    return out;
}

const colour red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};

// In PaletteChunkWithNamesAndAlpha, alphas 128 and 0 make 2 low-alpha entries, the first being
// entry 2. EntriesTheChunkDoesNotSet declares 5 entries but sets only 2 and 3, leaving 0, 1 and 4
// black, hence "3 entries" and "entry 0". A count of 0xFFFF defers to the new count, and a new
// count of 0 defers to the old one.
INSTANTIATE_TEST_SUITE_P(
    Sprites, AsepriteReader,
    testing::Values(
        GoodCase{"WrittenByAseprite", written_by_aseprite, c64, 16, 16, {}, {}},
        GoodCase{"PaletteChunkWithNamesAndAlpha",
                 sprite({frame({layer,
                                palette_of({{red, 255, "Red"},
                                            {green},
                                            {blue, 128, "Blue \xC3\xA9"},
                                            {{1, 2, 3}, 0}}),
                                cel})}),
                 {red, green, blue, {1, 2, 3}},
                 4,
                 4,
                 {"Red", "", "Blue \xC3\xA9", ""},
                 {"2 entries have an alpha below 255 (the first: entry 2): the alpha is not "
                  "kept"}},
        // Aseprite writes an old chunk beside the new one for older readers: the new one wins.
        GoodCase{"PaletteChunkPreferredToOldOnes",
                 sprite({frame({chunk(old_chunk, old_data({{0, {blue, blue}}})),
                                palette_of({{red}, {green}}),
                                chunk(six_bit_chunk, old_data({{0, {{1, 1, 1}}}}))})}),
                 {red, green},
                 2,
                 2,
                 {},
                 {}},
        GoodCase{"OldChunkPacketsSkip",
                 sprite({frame({chunk(old_chunk, old_data({{0, {red, green}}, {1, {blue}}}))})}),
                 {red, green, {0, 0, 0}, blue},
                 4,
                 4,
                 {},
                 {"1 entry of the palette's 4 is set by no palette chunk (the first: entry 2): "
                  "black"}},
        GoodCase{"OldChunkCountZeroIs256",
                 sprite({frame({chunk(old_chunk, old_data({{0, grey_ramp(256), 0}}))})}),
                 grey_ramp(256),
                 256,
                 256,
                 {},
                 {}},
        // 0..63 scaled as v x 255 / 63 rounded: 32 -> 129.5 -> 130, 1 -> 4.05 -> 4.
        GoodCase{
            "SixBitChunkScaled",
            sprite({frame({chunk(six_bit_chunk, old_data({{0, {{0, 63, 32}, {1, 62, 31}}}}))})}),
            {{0, 255, 130}, {4, 251, 125}},
            2,
            2,
            {},
            {"6-bit components: scaled to 8 bits as v x 255 / 63, rounded"}},
        GoodCase{"RgbaSprite",
                 sprite_of_depth(32, {frame({palette_of({{red}})})}),
                 {red},
                 1,
                 1,
                 {},
                 {"the sprite's pixels are RGBA (32 bits each), not indexed"}},
        GoodCase{"GreySprite",
                 sprite_of_depth(16, {frame({palette_of({{red}})})}),
                 {red},
                 1,
                 1,
                 {},
                 {"the sprite's pixels are grey (16 bits each)"}},
        GoodCase{"MoreThan256Entries",
                 sprite({frame({palette_of(entries_of(grey_ramp(300)))})}),
                 grey_ramp(256),
                 256,
                 300,
                 {},
                 {}},
        GoodCase{"NamesKeptForTheFirst256",
                 sprite(
                     {frame({palette_of([] {
                         // Entry 0 and entry 257 are named. Only 256 entries are kept, so "beyond"
                         // has no slot while 258 is still reported as found.
                         std::vector<entry> e = entries_of(grey_ramp(258));
                         e[0].name = "first";
                         e[257].name = "beyond";
                         return e;
                     }())})}),
                 {{0, 0, 255}},
                 256,
                 258,
                 [] {
                     // Since one entry is named, names holds a string for each of the 256 kept
                     // entries, empty where an entry is unnamed. Cases with no names at all expect
                     // an empty list.
                     std::vector<std::string> n(256);
                     n[0] = "first";
                     return n;
                 }(),
                 {}},
        GoodCase{"EntriesTheChunkDoesNotSet",
                 sprite({frame({chunk(palette_chunk, palette_data(5, 2, 3, {{red}, {green}}))})}),
                 {{0, 0, 0}, {0, 0, 0}, red, green, {0, 0, 0}},
                 5,
                 5,
                 {},
                 {"3 entries of the palette's 5 are set by no palette chunk (the first: entry 0): "
                  "black"}},
        GoodCase{"BytesAfterThePaletteEntriesLeftAlone",
                 sprite({frame({chunk(palette_chunk,
                                      join({palette_data(1, 0, 0, {{red}}), bytes_out(4, 9)})),
                                layer})}),
                 {red},
                 1,
                 1,
                 {},
                 {}},
        GoodCase{"LaterChunkChangesEntries",
                 sprite({frame({palette_of({{red}, {green}}),
                                chunk(palette_chunk, palette_data(2, 1, 1, {{blue}}))})}),
                 {red, blue},
                 2,
                 2,
                 {},
                 {}},
        GoodCase{"NewChunkCountWhereTheOldIsFull",
                 sprite({frame_counted(0xFFFF, 3, {layer, palette_of({{red}}), cel})}),
                 {red},
                 1,
                 1,
                 {},
                 {}},
        GoodCase{"OldChunkCountWhereTheNewIsZero",
                 sprite({frame_counted(3, 0, {layer, palette_of({{red}}), cel})}),
                 {red},
                 1,
                 1,
                 {},
                 {}},
        // The second frame is junk: only the first is walked.
        GoodCase{"LaterFramesLeftAlone",
                 sprite({frame({palette_of({{red}, {green}})}),
                         join({le32(0xFFFFFFFF), le16(0x1234), bytes_out(40, 0xEE)})}),
                 {red, green},
                 2,
                 2,
                 {},
                 {}}));

// error is a phrase the reader's reason must contain, not the whole reason.
struct BadCase {
    const char* name;
    bytes_out file;
    const char* error; // words the reason holds
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class AsepriteBad : public testing::TestWithParam<BadCase> {};

TEST_P(AsepriteBad, RefusedWithItsReason) {
    const BadCase& c = GetParam();
    formats::palette p;
    // A colour is set before reading so the last check can show that a refused file leaves the
    // palette as it was.
    p.colours = {{1, 2, 3}};
    std::string error;
    EXPECT_FALSE(formats::read_aseprite(c.file, p, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(p.colours, (std::vector<colour>{{1, 2, 3}}));
}

// A sprite with one frame holding only this chunk is 128 + 16 + 32 = 176 bytes. That is the file
// size the FileSizeAbove and FileSizeBelow reasons quote.
const bytes_out one_red = palette_of({{red}});

// Erased rather than resized: resize's growing path, never taken here, is what GCC's sanitized
// build warns about when n is not known to be at most the size.
bytes_out drop_end(bytes_out b, size_t n) {
    // When n exceeds the size, everything is removed and the result is empty. HeaderCut drops 76
    // of 176 bytes, leaving 100, which is inside the 128-byte header.
    b.erase(b.end() - std::ptrdiff_t(std::min(n, b.size())), b.end());
    return b;
}

// A sprite whose header, frame or chunk bytes are set by hand after it is built.
bytes_out with(bytes_out file, size_t at, const bytes_out& bytes) {
    // Overwrites the bytes in place and never grows the file, so at + bytes.size() must not exceed
    // its size.
    std::copy(bytes.begin(), bytes.end(), file.begin() + long(at));
    return file;
}

// The header alone, saying it has frames.
bytes_out header_only(uint16_t frames) {
    // The two bytes are the frame count, low byte first, at offset 6. FrameHeaderCut adds 3 bytes
    // and sets the size to 131 so the file size agrees. What runs short is then the 16-byte frame
    // header.
    bytes_out out = sprite({});
    out.at(6) = uint8_t(frames);
    out.at(7) = uint8_t(frames >> 8);
    return out;
}

// The first frame begins right after the 128-byte header. Its first chunk begins after the frame's
// own 16-byte header.
constexpr size_t frame_at = 128, first_chunk_at = 128 + 16;

// In ChunkCountBelow, the reader takes the layer as its one chunk and finds one_red's 32 bytes
// left over. In PaletteEntriesHugeChunkTiny, 26 data bytes minus the 20-byte header leave room for
// one 6-byte entry. PaletteEntryCutByAName drops 6 of 46 bytes, so entries 0 (14 bytes) and 1 fit
// but entry 2 does not. At offset 26 (20 + 6) sits entry 0's name length. In
// OldChunkBeyondEntry255, packet 2 starts at 1 + 200 = 201 and runs 100 entries to 300.
INSTANTIATE_TEST_SUITE_P(
    Sprites, AsepriteBad,
    testing::Values(
        BadCase{"Empty", {}, "not an Aseprite sprite: no 0xA5E0 magic at byte 4"},
        BadCase{"OtherMagic", with(sprite({frame({one_red})}), 4, le16(0xA5E1)), "no 0xA5E0"},
        BadCase{"HeaderCut", drop_end(sprite({frame({one_red})}), 76),
                "ends inside its 128-byte header"},
        BadCase{"FileSizeAbove", with(sprite({frame({one_red})}), 0, le32(100000)),
                "the header says the sprite has 100000 bytes but the file has 176"},
        BadCase{"FileSizeBelow", with(sprite({frame({one_red})}), 0, le32(128)),
                "the header says the sprite has 128 bytes but the file has 176"},
        BadCase{"NoFrames", with(sprite({frame({one_red})}), 6, le16(0)), "has no frames"},
        BadCase{"FrameHeaderCut", with(join({header_only(1), {1, 2, 3}}), 0, le32(131)),
                "ends inside the first frame's header"},
        BadCase{"FrameMagic", with(sprite({frame({one_red})}), frame_at + 4, le16(0xF1FB)),
                "the first frame has no 0xF1FA magic"},
        BadCase{"FrameSizeZero", with(sprite({frame({one_red})}), frame_at, le32(0)),
                "the first frame's size (0) is smaller than its 16-byte header"},
        BadCase{"FrameSizeBeyond", with(sprite({frame({one_red})}), frame_at, le32(49)),
                "the first frame's size (49) reaches beyond the file"},
        BadCase{"FrameSizeHuge", with(sprite({frame({one_red})}), frame_at, le32(0xFFFFFFFF)),
                "the first frame's size (4294967295) reaches beyond the file"},
        BadCase{"ChunkCountsDisagree", sprite({frame_counted(2, 3, {one_red, layer})}),
                "the first frame's chunk counts disagree (2 and 3)"},
        BadCase{"ChunkCountAbove", sprite({frame_counted(3, 3, {one_red, layer})}),
                "the first frame says 3 chunks but ends after 2"},
        BadCase{"ChunkCountHuge", sprite({frame_counted(0xFFFF, 0xFFFFFFFF, {one_red})}),
                "the first frame says 4294967295 chunks but ends after 1"},
        BadCase{"ChunkCountBelow", sprite({frame_counted(1, 1, {layer, one_red})}),
                "the first frame's 1 chunks end 32 bytes before the frame does"},
        BadCase{"ChunkHeaderCut", sprite({frame_counted(2, 2, {one_red, {1, 0, 0}})}),
                "the first frame ends inside chunk 2's header"},
        BadCase{"ChunkSizeZero", sprite({frame({join({le32(0), le16(palette_chunk), {0, 0}})})}),
                "the first frame's chunk 1's size (0) is smaller than its 6-byte header"},
        BadCase{"ChunkSizeFive", sprite({frame({join({le32(5), le16(palette_chunk), {0, 0}})})}),
                "chunk 1's size (5) is smaller than its 6-byte header"},
        // The chunk's size reaches into the second frame: still outside its own.
        BadCase{"ChunkSizeBeyondTheFrame",
                sprite({frame({with(one_red, 0, le32(40))}), frame({one_red})}),
                "the first frame's chunk 1's size (40) reaches beyond the frame"},
        BadCase{"ChunkSizeHuge", sprite({frame({with(one_red, 0, le32(0xFFFFFFFF))})}),
                "chunk 1's size (4294967295) reaches beyond the frame"},
        BadCase{"NoPaletteChunk", sprite({frame({layer, cel})}),
                "the first frame has no palette chunk"},
        BadCase{"NoFrameChunks", sprite({frame({})}), "the first frame has no palette chunk"},
        BadCase{"PaletteInTheSecondFrameOnly", sprite({frame({layer}), frame({one_red})}),
                "the first frame has no palette chunk"},
        BadCase{"PaletteHeaderCut", sprite({frame({chunk(palette_chunk, bytes_out(19, 0))})}),
                "chunk 1: the palette chunk is too short for its header"},
        BadCase{"PaletteSizeZero",
                sprite({frame({chunk(palette_chunk, palette_data(0, 0, 0, {}))})}),
                "the palette chunk's palette size (0) is not from 1 to 65536"},
        BadCase{"PaletteSizeHuge",
                sprite({frame({chunk(palette_chunk, palette_data(65537, 0, 0, {{red}}))})}),
                "palette size (65537) is not from 1 to 65536"},
        BadCase{"PaletteFirstAfterLast",
                sprite({frame({chunk(palette_chunk, palette_data(4, 2, 1, {{red}}))})}),
                "the palette chunk's entries 2 to 1 do not fit its palette of 4"},
        BadCase{"PaletteLastBeyondSize",
                sprite({frame({chunk(palette_chunk, palette_data(4, 0, 4, {{red}}))})}),
                "entries 0 to 4 do not fit its palette of 4"},
        BadCase{"PaletteEntriesHugeChunkTiny",
                sprite({frame({chunk(palette_chunk, palette_data(65536, 0, 65535, {{red}}))})}),
                "the palette chunk says 65536 entries but has room for at most 1"},
        // Room for three entries of six bytes, but the first one's name takes some of it.
        BadCase{
            "PaletteEntryCutByAName",
            sprite({frame({chunk(
                palette_chunk,
                drop_end(palette_data(3, 0, 2, {{red, 255, "abcdef"}, {green}, {blue}}), 6))})}),
            "the palette chunk ends inside entry 2"},
        BadCase{"PaletteNameLengthCut",
                sprite({frame({chunk(palette_chunk,
                                     drop_end(palette_data(1, 0, 0, {{red, 255, ""}}), 2))})}),
                "the palette chunk ends inside entry 0's name"},
        BadCase{"PaletteNameBeyondTheChunk",
                sprite({frame({chunk(palette_chunk, with(palette_data(1, 0, 0, {{red, 255, "abc"}}),
                                                         26, le16(100)))})}),
                "entry 0's name of 100 bytes reaches beyond the palette chunk"},
        BadCase{"OldChunkEmpty", sprite({frame({chunk(old_chunk, {1})})}),
                "the old palette chunk is too short for its packet count"},
        BadCase{"OldChunkPacketsAbove",
                sprite({frame({chunk(old_chunk, with(old_data({{0, {red}}}), 0, le16(2)))})}),
                "the old palette chunk says 2 packets but ends inside packet 2"},
        BadCase{"OldChunkPacketsHuge",
                sprite({frame({chunk(old_chunk, with(old_data({{0, {red}}}), 0, le16(65535)))})}),
                "says 65535 packets but ends inside packet 2"},
        BadCase{"OldChunkBeyondEntry255",
                sprite({frame({chunk(old_chunk, old_data({{0, {red}}, {200, {red}, 100}}))})}),
                "the old palette chunk's packet 2 reaches entry 300, beyond 255"},
        BadCase{"OldChunkColoursCut",
                sprite({frame({chunk(old_chunk, old_data({{0, {red}, 4}}))})}),
                "the old palette chunk's packet 1 says 4 colours but the chunk ends first"},
        BadCase{"OldChunkNoPackets", sprite({frame({chunk(old_chunk, old_data({}))})}),
                "the first frame's palette chunks set no colours"},
        BadCase{"SixBitChunkAbove63",
                sprite({frame({chunk(six_bit_chunk, old_data({{0, {{1, 64, 2}}}}))})}),
                "the 6-bit palette chunk's entry 0 has a component above 63"}));

// A sprite with an old chunk, a named palette chunk and a layer, cut at every length.
TEST(AsepriteBad, EveryCutRefused) {
    // The file is read whole first, so each refusal of a cut copy comes from the cut alone. The
    // second frame puts bytes after the first frame's palette chunks for cuts to land in.
    bytes_out file = sprite({frame({chunk(old_chunk, old_data({{0, {red, green}}})), layer,
                                    palette_of({{red, 255, "Red"}, {green, 10}})}),
                             frame({one_red})});
    formats::palette p;
    std::string error;
    ASSERT_TRUE(formats::read_aseprite(file, p, error)) << error;
    expect_every_cut_refused(format::aseprite, file);
    expect_every_cut_refused(format::aseprite, written_by_aseprite);
}

// An .ase file is a swatch file or a sprite: its content tells, whatever its name says.
TEST(AsepriteDetect, SpriteOrSwatchByContent) {
    // The swatch file is written by write_ase from one colour. Each of the three files must be
    // told apart the same way for an empty name, both extensions and an unrelated one. The note,
    // checked after the swatch call, stays empty.
    formats::palette swatches;
    swatches.colours = {red};
    bytes_out swatch_file = formats::write_ase(swatches);
    for (const char* name : {"", "palette.ase", "palette.aseprite", "palette.aco"}) {
        std::string note;
        EXPECT_EQ(formats::detect_format(written_by_aseprite, name, note), format::aseprite)
            << name;
        EXPECT_EQ(formats::detect_format(sprite({frame({one_red})}), name, note), format::aseprite)
            << name;
        EXPECT_EQ(formats::detect_format(swatch_file, name, note), format::ase) << name;
        EXPECT_TRUE(note.empty());
    }
}

} // namespace
