// The strip rule on pixels built here: 1-pixel strips and columns, square cells in rows, the
// fallback to an image's few distinct colours, and what is refused. Then the strip as a format:
// read_palette hands the bytes to the platform's decoder and its pixels to the rule.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures.h"
#include "formats/conversion.h"
#include "formats/decision.h"

namespace {

using formats::colour;
using formats::rgba_image;

// Distinct for every i below 65536: red and green are i's two bytes.
colour colour_of(size_t i) {
    return {uint8_t(i), uint8_t(i >> 8), uint8_t(i * 37 + 11)};
}

std::vector<colour> first_colours(size_t n) {
    std::vector<colour> out;
    for (size_t i = 0; i < n && i < formats::max_colours; ++i)
        out.push_back(colour_of(i));
    return out;
}

rgba_image painted(uint32_t width, uint32_t height,
                   const std::function<colour(uint32_t x, uint32_t y)>& paint) {
    rgba_image image{width, height, {}};
    image.rgba.reserve(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            colour c = paint(x, y);
            image.rgba.insert(image.rgba.end(), {c.r, c.g, c.b, 255});
        }
    return image;
}

void set_pixel(rgba_image& image, uint32_t x, uint32_t y, colour c, uint8_t alpha = 255) {
    uint8_t* p = image.rgba.data() + (size_t(y) * image.width + x) * 4;
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = alpha;
}

// columns x rows cells of size x size pixels; cell k (row by row) is cell_colour(k).
rgba_image cells(uint32_t columns, uint32_t rows, uint32_t size,
                 const std::function<colour(size_t)>& cell_colour = colour_of) {
    return painted(columns * size, rows * size, [&](uint32_t x, uint32_t y) {
        return cell_colour(size_t(y / size) * columns + x / size);
    });
}

const colour A{10, 20, 30}, B{200, 100, 0}, C{0, 0, 0}, D{255, 255, 255};

// Cells 8 x 8 in a 16 x 16 grid of 256 colours, one pixel of the first cell (its last) painted
// with colour: no longer uniform cells.
rgba_image grid_with_odd_pixel(colour odd) {
    rgba_image image = cells(16, 16, 8);
    set_pixel(image, 7, 7, odd);
    return image;
}

// The first 16 colours (row 0 of the grid), then the odd pixel's colour where it first appears
// (pixel row 7), then the rest of the grid.
std::vector<colour> grid_order_with_255_early() {
    std::vector<colour> out = first_colours(16);
    out.push_back(colour_of(255));
    for (size_t i = 16; i < 255; ++i)
        out.push_back(colour_of(i));
    return out;
}

struct StripCase {
    const char* name;
    std::function<rgba_image()> image; // built when the case runs: some are 4 M pixels
    std::vector<colour> colours;       // kept, in order; none when refused
    size_t found;
    const char* note;  // words one note holds ("" for no note at all)
    const char* error; // words the refusal holds ("" when read)
};

void PrintTo(const StripCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const fallback_note = "taken in the order they first appear, row by row";

const StripCase strip_cases[] = {
    // A 1-pixel-high strip: one colour per pixel, left to right, repeats kept, 256 at most.
    {"OnePixel", [] { return painted(1, 1, [](auto, auto) { return B; }); }, {B}, 1, "", ""},
    {"StripOf8", [] { return painted(8, 1, [](uint32_t x, auto) { return colour_of(x); }); },
     first_colours(8), 8, "", ""},
    {"StripOf256", [] { return painted(256, 1, [](uint32_t x, auto) { return colour_of(x); }); },
     first_colours(256), 256, "", ""},
    {"StripOf300KeepsTheFirst256",
     [] { return painted(300, 1, [](uint32_t x, auto) { return colour_of(x); }); },
     first_colours(256), 300, "", ""},
    {"StripRepeatsKept",
     [] {
         return painted(6, 1, [](uint32_t x, auto) { return std::vector{A, B, A, A, C, B}[x]; });
     },
     {A, B, A, A, C, B},
     6,
     "",
     ""},
    // A 1-pixel-wide column is a strip stood up: one colour per pixel, top to bottom.
    {"ColumnOf100000",
     [] { return painted(1, 100000, [](auto, uint32_t y) { return colour_of(y); }); },
     first_colours(256), 100000, "", ""},
    {"ColumnRepeatsKept",
     [] { return painted(1, 4, [](auto, uint32_t y) {
              return std::vector{A, A, B, A}[y];
          }); },
     {A, A, B, A},
     4,
     "",
     ""},

    // Square cells of one colour: one colour per cell, row by row.
    {"Cells8x8In16Rows", [] { return cells(16, 16, 8); }, first_colours(256), 256, "", ""},
    {"Cells32x32In16Rows", [] { return cells(16, 16, 32); }, first_colours(256), 256, "", ""},
    {"CellsOfOddSize", [] { return cells(3, 2, 5); }, first_colours(6), 6, "", ""},
    {"CellsRepeatsKept",
     [] { return cells(4, 2, 8, [](size_t k) { return std::vector{A, B, A, B, C, C, A, A}[k]; }); },
     {A, B, A, B, C, C, A, A},
     8,
     "",
     ""},
    // Neighbours of one colour do not make a larger cell unless the whole grid agrees: here
    // only the columns change, at 8, so the cells stay 8 wide.
    {"EqualNeighboursStayCells",
     [] { return cells(3, 2, 8, [](size_t k) { return std::vector{A, A, B, A, A, B}[k]; }); },
     {A, A, B, A, A, B},
     6,
     "",
     ""},
    // The largest N: four equal 8 x 8 cells are one 16 x 16 cell.
    {"OneColourIsOneCell", [] { return cells(2, 2, 8, [](size_t) { return D; }); }, {D}, 1, "", ""},
    // Swatches 10 wide and 20 high are 10 x 10 cells: each swatch twice, a row apart.
    {"TallSwatchesAreSquareCells",
     [] {
         return painted(40, 20, [](uint32_t x, auto) { return std::vector{A, B, C, D}[x / 10]; });
     },
     {A, B, C, D, A, B, C, D},
     8,
     "",
     ""},
    {"CellsOf2048x2048", [] { return cells(16, 16, 128); }, first_colours(256), 256, "", ""},
    {"MillionCellsKeepTheFirst256", [] { return cells(1024, 1024, 2); }, first_colours(256),
     1024 * 1024, "", ""},

    // Anything else with at most 256 colours: each once, in order of first appearance, said.
    {"OnePixelDiffersFallsBack", [] { return grid_with_odd_pixel(colour_of(255)); },
     grid_order_with_255_early(), 256, fallback_note, ""},
    {"FewColoursAnyhow",
     [] {
         return painted(
             3, 2, [](uint32_t x, uint32_t y) { return std::vector{A, B, A, C, A, D}[y * 3 + x]; });
     },
     {A, B, C, D},
     4,
     fallback_note,
     ""},
    {"RowsDifferInHalfACell",
     [] { return painted(4, 2, [](uint32_t x, uint32_t y) { return x < 2 ? A
                                                                   : y   ? C
                                                                         : B; }); },
     {A, B, C},
     3,
     fallback_note,
     ""},
    {"FourMegapixelsOfTwoColours",
     [] {
         return painted(2048, 2048,
                        [](uint32_t x, uint32_t y) { return x == 2047 && y == 2047 ? B : A; });
     },
     {A, B},
     2,
     fallback_note,
     ""},

    // Refused.
    {"OnePixelOfANewColourIs257",
     [] { return grid_with_odd_pixel(D); },
     {},
     0,
     "",
     "the image has 257 colours; a palette strip has at most 256"},
    {"ManyColours",
     [] { return painted(64, 64, [](uint32_t x, uint32_t y) { return colour_of(y * 64 + x); }); },
     {},
     0,
     "",
     "the image has 4096 colours; a palette strip has at most 256"},
    {"Empty", [] { return rgba_image{}; }, {}, 0, "", "the image is empty"},
    {"NoRows",
     [] {
         return rgba_image{5, 0, {}};
     },
     {},
     0,
     "",
     "the image is empty"},
    {"NoColumns",
     [] {
         return rgba_image{0, 5, {}};
     },
     {},
     0,
     "",
     "the image is empty"},
    {"PixelsMissing",
     [] {
         return rgba_image{2, 2, std::vector<uint8_t>(12, 255)};
     },
     {},
     0,
     "",
     "the decoded pixels do not fill the image"},
    // Refused by its size before any pixel is looked at (there are none here).
    {"MorePixelsThanTheLimit",
     [] {
         return rgba_image{4096, 1025, {}};
     },
     {},
     0,
     "",
     "the image has 4198400 pixels; a palette strip has at most 4194304"},
};

class StripRule : public testing::TestWithParam<StripCase> {};

TEST_P(StripRule, GivesTheColoursInOrder) {
    const StripCase& c = GetParam();
    formats::palette p;
    p.colours = {{1, 2, 3}}; // what an earlier read left: replaced, never added to
    p.notes = {"left over"};
    std::string error;
    bool read = formats::read_strip(c.image(), p, error);
    if (*c.error) {
        EXPECT_FALSE(read);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(p.colours.empty());
        return;
    }
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(p.colours, c.colours);
    EXPECT_EQ(p.found, c.found);
    EXPECT_EQ(p.bits, 8);
    if (*c.note) {
        ASSERT_EQ(p.notes.size(), 1u);
        EXPECT_NE(p.notes[0].find(c.note), std::string::npos) << p.notes[0];
        EXPECT_NE(p.notes[0].find(std::to_string(c.found) + " colour"), std::string::npos)
            << p.notes[0];
    } else {
        EXPECT_TRUE(p.notes.empty()) << p.notes[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Images, StripRule, testing::ValuesIn(strip_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Alpha: a palette has none, so a pixel's colour is its red, green and blue as they are, and a
// note says how many pixels were not opaque.
TEST(StripAlpha, ColoursTakenAsTheyAreAndSaid) {
    rgba_image image = painted(4, 1, [](uint32_t x, auto) { return colour_of(x); });
    set_pixel(image, 1, 0, colour_of(1), 0);
    set_pixel(image, 2, 0, colour_of(2), 128);
    formats::palette p;
    std::string error;
    ASSERT_TRUE(formats::read_strip(image, p, error)) << error;
    EXPECT_EQ(p.colours, first_colours(4));
    ASSERT_EQ(p.notes.size(), 1u);
    EXPECT_EQ(p.notes[0], "2 pixels are not opaque: colours are taken as they are, without their "
                          "alpha");
}

TEST(StripAlpha, CellsThatDifferOnlyInAlphaAreStillCells) {
    rgba_image image = cells(2, 1, 8, [](size_t k) { return k ? B : A; });
    set_pixel(image, 3, 5, A, 0);
    formats::palette p;
    std::string error;
    ASSERT_TRUE(formats::read_strip(image, p, error)) << error;
    EXPECT_EQ(p.colours, (std::vector{A, B}));
    ASSERT_EQ(p.notes.size(), 1u);
    EXPECT_EQ(p.notes[0].rfind("1 pixel is not opaque", 0), 0u) << p.notes[0];
}

// The strip as a format: the decoder gets the file's bytes, the rule its pixels.
TEST(StripFormat, DecoderPixelsGoThroughTheRule) {
    const formats::bytes_out file = fixtures::bytes("the file's bytes");
    formats::bytes_out seen;
    formats::image_decoder decode = [&](formats::bytes_in in, rgba_image& out, std::string&) {
        seen.assign(in.begin(), in.end());
        out = cells(2, 1, 4, [](size_t k) { return k ? D : C; });
        return true;
    };
    formats::palette p;
    std::string error;
    ASSERT_TRUE(formats::read_palette(formats::format::strip, file, p, error, decode)) << error;
    EXPECT_EQ(seen, file);
    EXPECT_EQ(p.colours, (std::vector{C, D}));
}

TEST(StripFormat, DecoderFailureIsTheReason) {
    formats::image_decoder decode = [](formats::bytes_in, rgba_image&, std::string& error) {
        error = "the PNG cannot be decoded: broken";
        return false;
    };
    formats::palette p;
    std::string error;
    EXPECT_FALSE(formats::read_palette(formats::format::strip, {}, p, error, decode));
    EXPECT_EQ(error, "the PNG cannot be decoded: broken");
}

TEST(StripFormat, WithoutADecoderRefusedWithTheReason) {
    formats::palette p;
    std::string error;
    EXPECT_FALSE(formats::read_palette(formats::format::strip, fixtures::bytes("x"), p, error));
    EXPECT_EQ(error, "this build has no PNG decoder for a strip's pixels");
}

// A strip of 300 pixels keeps 256 and the conversion says how many there were.
TEST(StripFormat, ColoursPastThe256thAreReportedByTheConversion) {
    formats::image_decoder decode = [](formats::bytes_in, rgba_image& out, std::string&) {
        out = painted(300, 1, [](uint32_t x, auto) { return colour_of(x); });
        return true;
    };
    const formats::bytes_out file = fixtures::bytes("\x89PNG\r\n\x1A\n");
    formats::file_in in{"strip.png", file, false, &decode};
    formats::reading read;
    std::string reason;
    formats::refusal why;
    ASSERT_TRUE(formats::read_file(in, formats::format::strip, read, reason, why)) << reason;
    formats::conversion done =
        formats::convert_palette(read.p, formats::format::hex, formats::depth_rule::shift, "");
    ASSERT_FALSE(done.losses.empty());
    EXPECT_EQ(done.losses[0], "the input holds 300 colours: only the first 256 are kept");
}

} // namespace
