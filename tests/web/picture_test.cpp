// The canvas picture of the web device: its RGBA pixels always equal the surface's indexes
// through the palette, and the rectangles it reports cover every pixel that changed.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "platform/web/picture.h"

namespace {

constexpr int W = web::picture_width;
constexpr int H = web::picture_height;

using palette = std::array<PALETTEENTRY, 256>;

palette RandomPalette(std::mt19937& rng) {
    palette p{};
    for (PALETTEENTRY& e : p)
        e = PALETTEENTRY{BYTE(rng()), BYTE(rng()), BYTE(rng()), 0};
    return p;
}

// The 16 x 16 grid of 40 x 30 blocks, index 16 * row + column.
std::vector<BYTE> Grid(LONG pitch) {
    std::vector<BYTE> pixels(size_t(pitch) * H, 0xEE);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            pixels[size_t(y) * size_t(pitch) + size_t(x)] = BYTE(16 * (y / 30) + x / 40);
    return pixels;
}

uint32_t Expected(const palette* p, BYTE index) {
    if (!p)
        return 0xFF000000u;
    const PALETTEENTRY& e = (*p)[index];
    return 0xFF000000u | uint32_t(e.peBlue) << 16 | uint32_t(e.peGreen) << 8 | e.peRed;
}

uint32_t At(const web::picture& pic, int x, int y) {
    const uint8_t* px = pic.rgba() + 4 * (size_t(y) * W + size_t(x));
    return uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16 | uint32_t(px[3]) << 24;
}

// What the picture reads: rows of pitch bytes, index 0 past a row too short for the picture.
BYTE IndexAt(const std::vector<BYTE>& pixels, LONG pitch, int x, int y) {
    return x < pitch ? pixels[size_t(y) * size_t(pitch) + size_t(x)] : 0;
}

bool Covered(const std::vector<web::rect>& rects, int x, int y) {
    for (const web::rect& r : rects)
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h)
            return true;
    return false;
}

// Updates the picture and checks it against the brute-force answer: every pixel its index's
// colour, every pixel whose colour differs from before inside a reported rectangle, and no
// rectangle outside the picture. Returns the rectangles' total area.
long UpdateAndCheck(web::picture& pic, const std::vector<BYTE>& pixels, LONG pitch,
                    const palette* colours, bool pixels_changed) {
    std::vector<uint32_t> before(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            before[size_t(y) * W + size_t(x)] = At(pic, x, y);
    std::vector<web::rect> rects =
        pic.update(pixels.data(), pitch, colours ? colours->data() : nullptr, pixels_changed);
    long area = 0;
    for (const web::rect& r : rects) {
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= W && r.y + r.h <= H)
            << r.x << "," << r.y << " " << r.w << "x" << r.h;
        area += long(r.w) * r.h;
    }
    int wrong = 0, uncovered = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint32_t want = Expected(colours, IndexAt(pixels, pitch, x, y));
            wrong += At(pic, x, y) != want;
            uncovered += want != before[size_t(y) * W + size_t(x)] && !Covered(rects, x, y);
        }
    EXPECT_EQ(wrong, 0) << "pixels not their index's colour";
    EXPECT_EQ(uncovered, 0) << "changed pixels outside every rectangle";
    return area;
}

TEST(WebPicture, GridThenColourChangesRedoOnlyTheirBlocks) {
    std::mt19937 rng(7);
    palette p = RandomPalette(rng);
    web::picture pic;
    std::vector<BYTE> grid = Grid(W);
    // The palette first, on the blank surface (index 0 everywhere): the whole picture.
    EXPECT_EQ(UpdateAndCheck(pic, std::vector<BYTE>(size_t(W) * H, 0), W, &p, false), long(W) * H);
    UpdateAndCheck(pic, grid, W, &p, true);

    struct step {
        const char* what;
        std::vector<int> entries;
        long area;
    };
    const step steps[] = {
        {"nothing changed", {}, 0},
        {"the pulse entry", {254}, 40 * 30},
        {"a cycling range", {233, 234, 235, 236, 237}, 5 * 40 * 30},
        {"two rows' worth", {14, 15, 16, 17}, 4 * 40 * 30},
        {"every entry", {}, -1},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        std::vector<int> entries = s.entries;
        if (s.area < 0)
            for (int n = 0; n < 256; ++n)
                entries.push_back(n);
        for (int n : entries)
            p[size_t(n)].peGreen = BYTE(p[size_t(n)].peGreen + 1);
        long area = UpdateAndCheck(pic, grid, W, &p, false);
        if (s.area >= 0)
            EXPECT_EQ(area, s.area);
        else
            EXPECT_EQ(area, long(W) * H);
    }
}

TEST(WebPicture, AdjacentBlocksOnARowJoinIntoOneRectangle) {
    std::mt19937 rng(8);
    palette p = RandomPalette(rng);
    web::picture pic;
    std::vector<BYTE> grid = Grid(W);
    UpdateAndCheck(pic, grid, W, &p, true);
    for (int n : {229, 230, 231, 232})
        p[size_t(n)].peRed = BYTE(p[size_t(n)].peRed ^ 0x40);
    std::vector<web::rect> rects = pic.update(grid.data(), W, p.data(), false);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].x, 5 * 40);
    EXPECT_EQ(rects[0].y, 14 * 30);
    EXPECT_EQ(rects[0].w, 4 * 40);
    EXPECT_EQ(rects[0].h, 30);
}

TEST(WebPicture, AnyPictureAnyPitchStaysExact) {
    // Pictures far busier than the grid, indexes scattered so their boxes overlap, read with a
    // wide pitch and with one too short for the picture (the rest of each row is index 0).
    std::mt19937 rng(9);
    for (LONG pitch : {LONG(W), LONG(W + 24), LONG(600)}) {
        SCOPED_TRACE(pitch);
        web::picture pic;
        palette p = RandomPalette(rng);
        std::vector<BYTE> pixels(size_t(pitch) * H);
        for (int round = 0; round < 3; ++round) {
            for (BYTE& b : pixels)
                b = BYTE(rng() % 7 == 0 ? rng() : 3);
            UpdateAndCheck(pic, pixels, pitch, &p, true);
            for (int k = 0; k < 20; ++k) {
                p[rng() % 256].peBlue ^= BYTE(1 + rng() % 255);
                UpdateAndCheck(pic, pixels, pitch, &p, false);
            }
        }
        // No palette attached: black.
        UpdateAndCheck(pic, pixels, pitch, nullptr, false);
    }
}

} // namespace
