// IFF images (ILBM and PBM) written byte by byte: the colour map found among other chunks, odd
// sizes and their padding, maps of more than 256 colours or of 4-bit colours; sizes that lie,
// maps missing or empty, cut files, and declared sizes that would cost memory if anything were
// read from them.
#include <gtest/gtest.h>

#include "image_bytes.h"
#include "image_reading.h"

namespace {

using formats::bytes_out;
using formats::colour;
using formats::format;
using image_bytes::be16;
using image_bytes::be32;
using image_bytes::distinct_colours;
using image_bytes::filled;
using image_bytes::join;
using image_bytes::text;

// A chunk: its id, its size, its data and the pad byte an odd size takes.
bytes_out chunk(const std::string& id, const bytes_out& data) {
    bytes_out out = join({text(id), be32(uint32_t(data.size())), data});
    if (data.size() % 2)
        out.push_back(0);
    return out;
}

// A chunk whose size says what it likes.
bytes_out chunk_saying(const std::string& id, uint32_t size, const bytes_out& data) {
    return join({text(id), be32(size), data});
}

// "FORM", the size of what follows it, the type and the chunks.
bytes_out form(const std::string& type, std::initializer_list<bytes_out> chunks) {
    bytes_out body = join({text(type)});
    for (const bytes_out& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return join({text("FORM"), be32(uint32_t(body.size())), body});
}

bytes_out with_form_size(bytes_out file, uint32_t size) {
    bytes_out said = be32(size);
    std::copy(said.begin(), said.end(), file.begin() + 4);
    return file;
}

bytes_out bmhd(uint16_t width, uint16_t height, uint8_t planes) {
    return chunk("BMHD", join({be16(width),
                               be16(height),
                               be16(0),
                               be16(0),
                               {planes, 0, 1, 0},
                               be16(0),
                               {10, 11},
                               be16(width),
                               be16(height)}));
}

bytes_out triplets(const std::vector<colour>& colours) {
    bytes_out out;
    for (const colour& c : colours)
        out.insert(out.end(), {c.r, c.g, c.b});
    return out;
}

bytes_out cmap(const std::vector<colour>& colours) {
    return chunk("CMAP", triplets(colours));
}

const bytes_out body = chunk("BODY", filled(10, 0x80));
const std::vector<colour> five = {{255, 0, 0}, {0, 0, 255}, {16, 32, 48}, {64, 80, 96}, {1, 2, 3}};

struct ReadCase {
    const char* name;
    bytes_out file;
    std::vector<colour> expected; // every colour kept, in order
    size_t found;                 // colours the map holds
    const char* note;             // words of the one note, or nothing
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class IlbmReads : public testing::TestWithParam<ReadCase> {};

TEST_P(IlbmReads, EveryColourInOrder) {
    const ReadCase& c = GetParam();
    image_reading::result r = image_reading::read_probed(format::ilbm, c.file);
    ASSERT_TRUE(r.read) << r.error;
    EXPECT_EQ(r.p.bits, 8);
    EXPECT_EQ(r.p.found, c.found);
    ASSERT_EQ(r.p.colours.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_EQ(r.p.colours[i], c.expected[i]) << "entry " << i;
    if (c.note) {
        ASSERT_EQ(r.p.notes.size(), 1u);
        EXPECT_NE(r.p.notes[0].find(c.note), std::string::npos) << r.p.notes[0];
    } else {
        EXPECT_TRUE(r.p.notes.empty()) << r.p.notes[0];
    }
    EXPECT_LE(r.largest, image_reading::allocation_bound);
}

std::vector<colour> first(size_t n, const std::vector<colour>& c) {
    return {c.begin(), c.begin() + std::ptrdiff_t(n)};
}

// Many empty chunks before the map: each step of the walk moves on by a chunk header.
bytes_out many_empty_chunks() {
    bytes_out chunks;
    for (int i = 0; i < 5000; ++i) {
        bytes_out c = chunk("XTRA", {});
        chunks.insert(chunks.end(), c.begin(), c.end());
    }
    return form("ILBM", {bmhd(2, 2, 3), chunks, cmap(five), body});
}

const std::vector<colour> three_hundred = distinct_colours(300);

INSTANTIATE_TEST_SUITE_P(
    Ilbm, IlbmReads,
    testing::Values(
        ReadCase{"Ilbm", form("ILBM", {bmhd(4, 2, 3), cmap(five), body}), five, 5, nullptr},
        ReadCase{"Pbm", form("PBM ", {bmhd(4, 2, 8), cmap(five), body}), five, 5, nullptr},
        ReadCase{"Full256", form("ILBM", {bmhd(4, 2, 8), cmap(distinct_colours(256)), body}),
                 distinct_colours(256), 256, nullptr},
        ReadCase{"OneColour", form("ILBM", {cmap({{9, 8, 7}})}), {{9, 8, 7}}, 1, nullptr},
        // Odd sizes before the map take their pad byte.
        ReadCase{"OddChunksBefore",
                 form("ILBM", {bmhd(4, 2, 3), chunk("ANNO", text("odd")), chunk("DPPV", {}),
                               chunk("NAME", text("a")), cmap(five), body}),
                 five, 5, nullptr},
        ReadCase{"MapAfterBody", form("ILBM", {bmhd(4, 2, 3), body, cmap(five)}), five, 5, nullptr},
        ReadCase{"ManyEmptyChunks", many_empty_chunks(), five, 5, nullptr},
        // A map of more than 256 colours: the first 256 kept, all counted.
        ReadCase{"ThreeHundred", form("ILBM", {cmap(three_hundred)}), first(256, three_hundred),
                 300, nullptr},
        // The rest of a size that is no multiple of 3 is left out, and said.
        ReadCase{"MapOfSixteenBytes",
                 form("ILBM", {chunk("CMAP", join({triplets(five), {0xAB}})), body}), five, 5,
                 "is 16 bytes, not a multiple of 3: its last 1 byte left out"},
        ReadCase{"MapOfSeventeenBytes",
                 form("ILBM", {chunk("CMAP", join({triplets(five), {0xAB, 0xCD}})), body}), five, 5,
                 "its last 2 bytes left out"},
        // Old files: 4-bit components in the high nibble, read as they are and said.
        ReadCase{"FourBitColours",
                 form("ILBM", {cmap({{0xF0, 0x00, 0x00}, {0x00, 0xA0, 0x10}, {0, 0, 0}})}),
                 {{0xF0, 0x00, 0x00}, {0x00, 0xA0, 0x10}, {0, 0, 0}},
                 3,
                 "low 4 bits, as old files hold 4-bit colours: read as they are"},
        ReadCase{"AllBlackIsNotFourBit",
                 form("ILBM", {cmap({{0, 0, 0}, {0, 0, 0}})}),
                 {{0, 0, 0}, {0, 0, 0}},
                 2,
                 nullptr},
        ReadCase{"OneLowBitIsNotFourBit",
                 form("ILBM", {cmap({{0xF0, 0x00, 0x00}, {0, 0, 1}})}),
                 {{0xF0, 0x00, 0x00}, {0, 0, 1}},
                 2,
                 nullptr},
        // The FORM ends before the file does: what follows it is not read.
        ReadCase{"BytesAfterForm",
                 join({form("ILBM", {cmap(five)}), text("trailing junk"), cmap({{1, 1, 1}})}), five,
                 5, nullptr},
        // Sizes no reader may allocate from: the file is a few dozen bytes.
        ReadCase{"Declared65535Square", form("ILBM", {bmhd(65535, 65535, 8), cmap(five), body}),
                 five, 5, nullptr},
        ReadCase{"Declared1By65535", form("ILBM", {bmhd(1, 65535, 8), cmap(five), body}), five, 5,
                 nullptr}));

using BadCase = image_reading::bad_case;

class IlbmRefuses : public testing::TestWithParam<BadCase> {};

TEST_P(IlbmRefuses, WithItsReason) {
    image_reading::expect_refused(format::ilbm, GetParam());
}

const bytes_out good = form("ILBM", {bmhd(4, 2, 3), cmap(five), body});

INSTANTIATE_TEST_SUITE_P(
    Ilbm, IlbmRefuses,
    testing::Values(
        BadCase{"Empty", {}, "no 'FORM' ... 'ILBM' or 'PBM ' header"},
        BadCase{"NotForm", join({text("LIST"), bytes_out(good.begin() + 4, good.end())}),
                "no 'FORM'"},
        BadCase{"OtherType", form("8SVX", {cmap(five)}), "no 'FORM' ... 'ILBM' or 'PBM '"},
        BadCase{"AnimationOfImages", form("ANIM", {form("ILBM", {cmap(five)})}), "no 'FORM'"},
        // The FORM's size against the file.
        BadCase{"FormSizeBeyondFile", with_form_size(good, uint32_t(good.size() - 7)),
                "FORM's size (" + std::to_string(good.size() - 7) + ") does not fit the file's " +
                    std::to_string(good.size()) + " bytes"},
        BadCase{"FormSizeHuge", with_form_size(good, 0xFFFFFFFFu), "(4294967295) does not fit"},
        BadCase{"FormSizeZero", with_form_size(good, 0), "FORM's size (0)"},
        BadCase{"FormSizeThree", with_form_size(good, 3), "FORM's size (3)"},
        // Chunk sizes against the FORM's end.
        BadCase{"ChunkBeyondForm",
                form("ILBM", {bmhd(4, 2, 3), chunk_saying("CMAP", 16, triplets(five))}),
                "the 'CMAP' chunk's size (16) reaches beyond the FORM's end"},
        BadCase{"ChunkHuge",
                form("ILBM", {chunk_saying("BMHD", 0xFFFFFFF8u, filled(20, 0)), cmap(five)}),
                "'BMHD' chunk's size (4294967288) reaches beyond"},
        BadCase{"ChunkIdShownSafely", form("ILBM", {chunk_saying("\x01\xFF\n!", 99, {})}),
                "the '??"
                "?!' chunk's size (99)"},
        // The map inside a FORM that ends before it: the bytes after are not the FORM's.
        BadCase{"MapBeyondFormEnd",
                with_form_size(form("ILBM", {bmhd(4, 2, 3), cmap(five)}), 4 + 28),
                "has no colour map (CMAP)"},
        BadCase{"FormEndsInChunkHeader", form("ILBM", {bmhd(4, 2, 3), text("CMAP")}),
                "ends inside a chunk's header"},
        // No map, or an empty one.
        BadCase{"NoMap", form("ILBM", {bmhd(4, 2, 3), body}),
                "the ILBM image has no colour map (CMAP)"},
        BadCase{"NoChunks", form("PBM ", {}), "the PBM image has no colour map"},
        BadCase{"DeepImage", form("ILBM", {bmhd(4, 2, 24), body}),
                "no colour map (CMAP): its 24 bit planes hold the colours themselves"},
        BadCase{"EmptyMap", form("ILBM", {chunk("CMAP", {}), body}),
                "the colour map (CMAP) holds no colour (0 bytes)"},
        BadCase{"MapOfTwoBytes", form("ILBM", {chunk("CMAP", {1, 2}), body}),
                "holds no colour (2 bytes)"}));

TEST(IlbmCut, AtEveryLengthRefused) {
    // The FORM's size then says more than the file holds, whatever the cut.
    image_reading::expect_cut_files(format::ilbm, good, good.size());
    bytes_out pbm = form("PBM ", {bmhd(3, 1, 8), cmap(distinct_colours(7))});
    image_reading::expect_cut_files(format::ilbm, pbm, pbm.size());
}

TEST(IlbmCut, FormSizeMadeToFitTheCutStillRefusedInsideTheMap) {
    // A cut file whose FORM size was made to agree: the map's own size then lies.
    bytes_out file = form("ILBM", {bmhd(4, 2, 3), cmap(distinct_colours(16)), body});
    size_t map_end = 12 + 28 + 8 + 48;
    for (size_t length = 12; length < map_end; ++length) {
        bytes_out cut =
            with_form_size(bytes_out(file.begin(), file.begin() + length), uint32_t(length - 8));
        image_reading::result r = image_reading::read_probed(format::ilbm, cut);
        EXPECT_FALSE(r.read) << length;
        EXPECT_FALSE(r.error.empty()) << length;
    }
    bytes_out whole_map =
        with_form_size(bytes_out(file.begin(), file.begin() + map_end), uint32_t(map_end - 8));
    image_reading::result r = image_reading::read_probed(format::ilbm, whole_map);
    ASSERT_TRUE(r.read) << r.error;
    EXPECT_EQ(r.p.colours, distinct_colours(16));
}

TEST(IlbmDetect, ItsImagesAreFoundAsIlbm) {
    for (const bytes_out& file : {good, form("PBM ", {cmap(five)}), form("ILBM", {body})}) {
        for (const char* name : {"", "image.iff", "image.lbm", "image.pal"}) {
            std::string note;
            EXPECT_EQ(formats::detect_format(file, name, note), format::ilbm) << name;
            EXPECT_EQ(note, "");
        }
    }
}

} // namespace
