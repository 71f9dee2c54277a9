// The presenter against a full expansion worked out apart from it: every frame, read back from the
// window's own pixels (or the renderer's, on the path without a window surface), after long random
// runs of picture writes and palette changes, at window sizes that scale up, down, exactly and not
// at all, with bars at the sides or above and below. And what each present hands to the display
// server: exactly the window area of the indexes whose colour changed.
#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdl/screen.h"
#include "reference.h"

namespace {

struct window_size {
    int w, h;
    bool window_surface = true; // false: the renderer path
};

void PrintTo(const window_size& s, std::ostream* os) {
    *os << s.w << "x" << s.h << (s.window_surface ? "" : " renderer");
}

std::string SizeName(const testing::TestParamInfo<window_size>& info) {
    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h) +
           (info.param.window_surface ? "" : "_renderer");
}

// A pitch wider than the picture, so a presenter that takes 640 for the pitch shows it.
constexpr LONG test_pitch = 700;

class Present : public testing::TestWithParam<window_size> {
  protected:
    void SetUp() override {
        reference::UseOffscreenVideo();
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        size = GetParam();
        window = SDL_CreateWindow("present test", 0, 0, size.w, size.h, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        view = std::make_unique<sdl::screen>(window, size.window_surface);
        ASSERT_TRUE(view->ok()) << SDL_GetError();
        // The offscreen driver has a framebuffer of its own, as X11 has.
        ASSERT_EQ(view->on_window_surface(), size.window_surface);
        pixels.assign(size_t(test_pitch) * 480, 0);
        // Bytes past column 639 are not the picture's: an index there that shows is a fault.
        for (int y = 0; y < 480; ++y)
            for (int x = 640; x < test_pitch; ++x)
                pixels[size_t(y) * test_pitch + size_t(x)] = 255;
        reference::DrawGrid(pixels.data(), test_pitch);
        for (int n = 0; n < 256; ++n)
            palette[size_t(n)] = {BYTE(n), BYTE(255 - n), BYTE(n * 7), 0};
    }

    void TearDown() override {
        view.reset();
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Presents, then compares the whole window with the full expansion.
    void present_and_check(bool pixels_changed, const std::string& step) {
        view->present(pixels.data(), test_pitch, sdl::ColourTable(palette.data()), pixels_changed);
        check(step);
    }

    void check(const std::string& step) {
        int w = 0, h = 0;
        ASSERT_TRUE(view->read_pixels(shown, w, h)) << SDL_GetError();
        ASSERT_EQ(w, size.w);
        ASSERT_EQ(h, size.h);
        reference::Frame(want, size.w, size.h, pixels.data(), test_pitch, palette.data());
        ASSERT_EQ(reference::Compare(shown, want, size.w), "") << "after " << step;
    }

    window_size size{};
    SDL_Window* window = nullptr;
    std::unique_ptr<sdl::screen> view;
    std::vector<BYTE> pixels;
    std::array<PALETTEENTRY, 256> palette{};
    std::vector<uint32_t> shown, want;
};

PALETTEENTRY RandomColour(std::mt19937& rng) {
    return {BYTE(rng()), BYTE(rng()), BYTE(rng()), 0};
}

TEST_P(Present, EveryFrameOfALongRandomRunIsTheFullExpansion) {
    std::mt19937 rng(uint32_t(size.w * 7919 + size.h));
    present_and_check(true, "the first present");
    int partial = 0;
    long full = view->last_present().pixels_written;
    for (int step = 0; step < 300; ++step) {
        std::string what;
        bool pixels_changed = false;
        switch (rng() % 10) {
        case 0:
        case 1: { // one entry, in the picture or not
            int n = int(rng() % 256);
            palette[size_t(n)] = RandomColour(rng);
            what = "entry " + std::to_string(n);
            break;
        }
        case 2:
        case 3: { // a run of entries
            int first = int(rng() % 256);
            int count = 1 + int(rng() % 40);
            for (int n = first; n < std::min(256, first + count); ++n)
                palette[size_t(n)] = RandomColour(rng);
            what = "entries from " + std::to_string(first);
            break;
        }
        case 4: // every entry
            for (PALETTEENTRY& e : palette)
                e = RandomColour(rng);
            what = "all entries";
            break;
        case 5: // nothing changed at all
            what = "no change";
            break;
        case 6: { // a cycling pass: 229..253 move one place, 254 steps
            PALETTEENTRY top = palette[253];
            for (int n = 253; n > 229; --n)
                palette[size_t(n)] = palette[size_t(n) - 1];
            palette[229] = top;
            palette[254].peRed = BYTE(palette[254].peRed + 16);
            what = "a cycling pass";
            break;
        }
        case 7: { // a rectangle of one index
            int x0 = int(rng() % 640), y0 = int(rng() % 480);
            int x1 = std::min(640, x0 + 1 + int(rng() % 200));
            int y1 = std::min(480, y0 + 1 + int(rng() % 100));
            BYTE index = BYTE(rng());
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    pixels[size_t(y) * test_pitch + size_t(x)] = index;
            pixels_changed = true;
            what = "a rectangle of " + std::to_string(index);
            break;
        }
        case 8: // single pixels anywhere
            for (int i = 0; i < 64; ++i)
                pixels[size_t(rng() % 480) * test_pitch + rng() % 640] = BYTE(rng());
            pixels_changed = true;
            what = "scattered pixels";
            break;
        default: // the grid again, with a palette change in the same present
            reference::DrawGrid(pixels.data(), test_pitch);
            palette[size_t(rng() % 256)] = RandomColour(rng);
            pixels_changed = true;
            what = "the grid";
            break;
        }
        ASSERT_NO_FATAL_FAILURE(
            present_and_check(pixels_changed, "step " + std::to_string(step) + ", " + what));
        if (!pixels_changed && view->last_present().pixels_written < full)
            ++partial;
    }
    // The run must have gone through the partial path, or it proved nothing about it.
    EXPECT_GT(partial, 100);
}

// Window pixels whose picture pixel (by the reference's own scaling) holds one of the indexes.
std::vector<bool> AreaOf(const std::vector<int>& indexes, int window_w, int window_h,
                         const BYTE* pixels, LONG pitch) {
    std::array<bool, 256> wanted{};
    for (int n : indexes)
        wanted[size_t(n)] = true;
    reference::rect r = reference::PictureRect(window_w, window_h);
    std::vector<bool> area(size_t(window_w) * size_t(window_h), false);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            BYTE index = pixels[size_t(int64_t(y) * 480 / r.h) * size_t(pitch) +
                                size_t(int64_t(x) * 640 / r.w)];
            area[size_t(r.y + y) * size_t(window_w) + size_t(r.x + x)] = wanted[index];
        }
    return area;
}

// Empty when the rectangles lie in the window, do not overlap and cover exactly the area.
std::string CoverExactly(const std::vector<SDL_Rect>& rects, const std::vector<bool>& area,
                         int window_w, int window_h) {
    std::vector<bool> covered(area.size(), false);
    for (const SDL_Rect& r : rects) {
        if (r.w <= 0 || r.h <= 0 || r.x < 0 || r.y < 0 || r.x + r.w > window_w ||
            r.y + r.h > window_h)
            return "a rectangle outside the window or empty";
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                size_t i = size_t(y) * size_t(window_w) + size_t(x);
                if (covered[i])
                    return "rectangles overlap at (" + std::to_string(x) + ", " +
                           std::to_string(y) + ")";
                covered[i] = true;
            }
    }
    for (size_t i = 0; i < area.size(); ++i)
        if (covered[i] != area[i])
            return std::string(area[i] ? "missed" : "handed over too much") + " at (" +
                   std::to_string(i % size_t(window_w)) + ", " +
                   std::to_string(i / size_t(window_w)) + ")";
    return "";
}

long Count(const std::vector<bool>& area) {
    return long(std::count(area.begin(), area.end(), true));
}

std::vector<int> Range(int first, int last) {
    std::vector<int> entries;
    for (int n = first; n <= last; ++n)
        entries.push_back(n);
    return entries;
}

// A test of the window surface path only: the renderer path hands over the whole window.
class HandOver : public Present {};

TEST_P(HandOver, ExactlyTheWindowAreaOfTheChangedIndexes) {
    struct change_case {
        const char* name;
        std::vector<int> entries;
        size_t most_rects; // after joining neighbours
    };
    const change_case cases[] = {
        {"no change", {}, 0},
        {"a pulse step: entry 254 only", {254}, 1},
        {"a cycling pass: entries 229..254", Range(229, 254), 2},
        {"one group of ranges: 229..233 and 242..246",
         {229, 230, 231, 232, 233, 242, 243, 244, 245, 246},
         2},
        {"entry 0 in the corner", {0}, 1},
        {"a column: entries 5, 21 and 37 over each other", {5, 21, 37}, 1},
        {"scattered: 17, 100 and 250", {17, 100, 250}, 3},
        {"every entry", Range(0, 255), 1},
    };
    present_and_check(true, "the first present");
    ASSERT_EQ(view->last_present().rects.size(), 1u);
    const SDL_Rect all = view->last_present().rects[0];
    EXPECT_TRUE(all.x == 0 && all.y == 0 && all.w == size.w && all.h == size.h)
        << "the first present hands over the whole window";
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int n : c.entries)
            palette[size_t(n)].peBlue = BYTE(palette[size_t(n)].peBlue ^ 0x55);
        ASSERT_NO_FATAL_FAILURE(present_and_check(false, c.name));
        const sdl::present_report& got = view->last_present();
        std::vector<bool> area = AreaOf(c.entries, size.w, size.h, pixels.data(), test_pitch);
        EXPECT_EQ(CoverExactly(got.rects, area, size.w, size.h), "");
        EXPECT_EQ(got.pixels_written, Count(area)) << "pixels written beside the changed ones";
        EXPECT_LE(got.rects.size(), c.most_rects);
        if (!c.entries.empty()) {
            EXPECT_GE(got.rects.size(), 1u);
        }
    }
    // The pulse step's one rectangle is block 254's: column 14, row 15 of the grid.
    palette[254].peRed = BYTE(palette[254].peRed + 4);
    ASSERT_NO_FATAL_FAILURE(present_and_check(false, "another pulse step"));
    ASSERT_EQ(view->last_present().rects.size(), 1u);
    reference::rect picture = reference::PictureRect(size.w, size.h);
    auto first = [](int p, int scaled, int whole) { return (p * scaled + whole - 1) / whole; };
    SDL_Rect block = view->last_present().rects[0];
    EXPECT_EQ(block.x, picture.x + first(560, picture.w, 640));
    EXPECT_EQ(block.x + block.w, picture.x + first(600, picture.w, 640));
    EXPECT_EQ(block.y, picture.y + first(450, picture.h, 480));
    EXPECT_EQ(block.y + block.h, picture.y + picture.h);
    // Pixels that changed make everything new, whatever the palette did.
    ASSERT_NO_FATAL_FAILURE(present_and_check(true, "pixels changed"));
    ASSERT_EQ(view->last_present().rects.size(), 1u);
    EXPECT_EQ(view->last_present().pixels_written, long(size.w) * size.h);
}

TEST_P(HandOver, AnIndexThatIsNowhereInThePictureHandsOverNothing) {
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            pixels[size_t(y) * test_pitch + size_t(x)] = BYTE(x < 320 ? 3 : 9);
    present_and_check(true, "two halves");
    palette[4].peRed ^= 0xFF;
    palette[255].peGreen ^= 0xFF; // only in the bytes past column 639
    ASSERT_NO_FATAL_FAILURE(present_and_check(false, "entries 4 and 255"));
    EXPECT_TRUE(view->last_present().rects.empty());
    EXPECT_EQ(view->last_present().pixels_written, 0);
    palette[9].peRed ^= 0xFF;
    ASSERT_NO_FATAL_FAILURE(present_and_check(false, "entry 9"));
    std::vector<bool> area = AreaOf({9}, size.w, size.h, pixels.data(), test_pitch);
    EXPECT_EQ(CoverExactly(view->last_present().rects, area, size.w, size.h), "");
    EXPECT_EQ(view->last_present().rects.size(), 1u);
}

// Runs of one index that repeat on many rows but not all, and runs that differ by a pixel: the
// spans must follow them exactly.
TEST_P(HandOver, SpansFollowRunsThatShiftFromRowToRow) {
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            pixels[size_t(y) * test_pitch + size_t(x)] = BYTE(x >= 100 + y / 3 && x < 300 ? 7 : 1);
    for (int y = 200; y < 260; ++y)
        pixels[size_t(y) * test_pitch + 639] = 7; // a column at the right edge
    present_and_check(true, "a slanted edge");
    palette[7].peGreen ^= 0xFF;
    ASSERT_NO_FATAL_FAILURE(present_and_check(false, "entry 7"));
    std::vector<bool> area = AreaOf({7}, size.w, size.h, pixels.data(), test_pitch);
    EXPECT_EQ(CoverExactly(view->last_present().rects, area, size.w, size.h), "");
    EXPECT_EQ(view->last_present().pixels_written, Count(area));
}

TEST_P(Present, FollowsTheWindowToANewSize) {
    present_and_check(true, "the first present");
    window_size other = {size.h + 37, size.w / 2 + 11};
    SDL_SetWindowSize(window, other.w, other.h);
    size = other;
    // Nothing changed but the window: the present must lay the picture out anew.
    ASSERT_NO_FATAL_FAILURE(present_and_check(false, "the resize"));
    palette[250].peRed ^= 0xFF;
    ASSERT_NO_FATAL_FAILURE(present_and_check(false, "entry 250 after the resize"));
}

// A window so wide that its rows overflow SDL's pitch: SDL cannot make it a window surface, as
// when a window surface fails to allocate.
void LoseWindowSurface(SDL_Window* window) {
    SDL_SetWindowSize(window, 1 << 29, 1);
}

// Presents dropped for want of a window surface. The renderer path has no window surface to lose.
class LostSurface : public Present {};

// A present with new pixels dropped: the next ones, palette changes only (the viewer draws its
// grid once), must show the new pixels, not what was shown before.
TEST_P(LostSurface, APresentOfNewPixelsDroppedIsMadeGoodByTheNext) {
    std::vector<BYTE> grid = pixels;
    for (int y = 0; y < 480; ++y)
        std::fill_n(pixels.begin() + y * test_pitch, 640, BYTE(0));
    present_and_check(true, "a picture of index 0");
    pixels = grid;
    LoseWindowSurface(window);
    ASSERT_EQ(SDL_GetWindowSurface(window), nullptr) << "the window surface is still there";
    view->present(pixels.data(), test_pitch, sdl::ColourTable(palette.data()), true);
    EXPECT_TRUE(view->last_present().rects.empty()) << "a present with nothing to draw on";
    SDL_SetWindowSize(window, size.w, size.h);
    ASSERT_NO_FATAL_FAILURE(present_and_check(false, "the present after the dropped one"));
    const std::vector<int> steps[] = {Range(229, 254), {0}, {17, 100}, Range(0, 255)};
    for (const std::vector<int>& entries : steps) {
        for (int n : entries)
            palette[size_t(n)].peRed = BYTE(palette[size_t(n)].peRed ^ 0xA5);
        ASSERT_NO_FATAL_FAILURE(present_and_check(
            false, std::to_string(entries.size()) + " entries from " + std::to_string(entries[0])));
    }
    // A present dropped with only colours changed: the next one shows the colours of its own.
    LoseWindowSurface(window);
    palette[3].peGreen ^= 0xFF;
    view->present(pixels.data(), test_pitch, sdl::ColourTable(palette.data()), false);
    SDL_SetWindowSize(window, size.w, size.h);
    palette[40].peBlue ^= 0xFF;
    ASSERT_NO_FATAL_FAILURE(present_and_check(false, "a palette change after a dropped one"));
}

TEST_P(Present, InvalidateRedoesEverything) {
    present_and_check(true, "the first present");
    view->invalidate();
    ASSERT_NO_FATAL_FAILURE(present_and_check(false, "invalidate"));
    EXPECT_EQ(view->last_present().pixels_written,
              size.window_surface ? long(size.w) * size.h
                                  : long(view->layout().width) * view->layout().height);
}

TEST_P(Present, BlankShowsBlackUntilTheNextPresent) {
    present_and_check(true, "the first present");
    view->blank();
    std::vector<uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(view->read_pixels(shown, w, h));
    for (uint32_t p : shown)
        ASSERT_EQ(p & 0xFFFFFFu, 0u);
    // After a blank the next present must not take the window for what it last showed.
    ASSERT_NO_FATAL_FAILURE(present_and_check(false, "the present after blank"));
}

// A picture so busy that the changed pixels make thousands of rectangles: they are handed over
// as their bounding box, one request, while only the changed pixels are written.
TEST_P(HandOver, ThousandsOfRectanglesGoAsTheirBoundingBox) {
    std::mt19937 rng(7);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            pixels[size_t(y) * test_pitch + size_t(x)] = BYTE(rng() % 8);
    present_and_check(true, "noise of 8 indexes");
    palette[3].peRed ^= 0xFF;
    ASSERT_NO_FATAL_FAILURE(present_and_check(false, "entry 3"));
    const sdl::present_report& got = view->last_present();
    std::vector<bool> area = AreaOf({3}, size.w, size.h, pixels.data(), test_pitch);
    EXPECT_EQ(got.pixels_written, Count(area));
    ASSERT_EQ(got.rects.size(), 1u);
    const SDL_Rect& box = got.rects[0];
    int left = size.w, top = size.h, right = 0, bottom = 0;
    for (int y = 0; y < size.h; ++y)
        for (int x = 0; x < size.w; ++x)
            if (area[size_t(y) * size_t(size.w) + size_t(x)]) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    EXPECT_EQ(box.x, left);
    EXPECT_EQ(box.y, top);
    EXPECT_EQ(box.x + box.w, right);
    EXPECT_EQ(box.y + box.h, bottom);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, Present,
                         testing::Values(window_size{800, 450},  // wider: bars left and right
                                         window_size{500, 700},  // taller: bars above and below
                                         window_size{1024, 768}, // 4:3, scaled by 1.6
                                         window_size{640, 480},  // the picture's own size
                                         window_size{333, 250},  // smaller: rows and columns drop
                                         window_size{800, 450, false},
                                         window_size{500, 700, false}),
                         SizeName);

INSTANTIATE_TEST_SUITE_P(WindowSizes, LostSurface,
                         testing::Values(window_size{800, 450}, window_size{500, 700},
                                         window_size{1024, 768}, window_size{640, 480},
                                         window_size{333, 250}),
                         SizeName);

INSTANTIATE_TEST_SUITE_P(WindowSizes, HandOver,
                         testing::Values(window_size{1366, 768},  // odd: 1.6 by columns
                                         window_size{1280, 1024}, // bars above and below
                                         window_size{3840, 2160}, // 4.5 times
                                         window_size{333, 250}),  // blocks lose rows
                         SizeName);

TEST(FitPicture, KeepsFourToThreeCentredAndAsLargeAsFits) {
    struct fit_case {
        int window_w, window_h;
        reference::rect want;
    };
    const fit_case cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1024, 768, {0, 0, 1024, 768}},
        {1920, 1080, {240, 0, 1440, 1080}},
        {800, 450, {100, 0, 600, 450}},
        {500, 700, {0, 162, 500, 375}},
        {1366, 768, {171, 0, 1024, 768}},
        {1280, 1024, {0, 32, 1280, 960}},
        {641, 480, {0, 0, 640, 480}},
        {3, 2, {0, 0, 2, 2}},
        {0, 0, {0, 0, 0, 0}},
    };
    for (const fit_case& c : cases) {
        sdl::picture_layout got = sdl::FitPicture(c.window_w, c.window_h);
        SCOPED_TRACE(std::to_string(c.window_w) + "x" + std::to_string(c.window_h));
        EXPECT_EQ(got.left, c.want.x);
        EXPECT_EQ(got.top, c.want.y);
        EXPECT_EQ(got.width, c.want.w);
        EXPECT_EQ(got.height, c.want.h);
    }
}

} // namespace
