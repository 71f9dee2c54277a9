// The GIF writer on pictures no viewer run makes: pixels that change between samples, a picture
// drawn again through other indexes (no change at all), and a change to every colour with pixels
// that keep theirs, which leaves no table entry for transparency.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "decode.h"
#include "tools/record/gif_writer.h"
#include "tool.h"

namespace {

using Pixels = std::shared_ptr<const std::vector<BYTE>>;

// A sample showing pixels through palette c at time ms; only the fields these tests read are set.
record::sample Sample(DWORD time, const Pixels& pixels, const std::array<PALETTEENTRY, 256>& c) {
    record::sample s;
    s.time = time;
    s.shown.pixels = pixels;
    s.shown.colours = c;
    return s;
}

// The colour a 640-wide picture shows at (x, y), its pixel's index looked up in the sample's
// palette.
model::Rgb At(const record::sample& s, int x, int y) {
    const PALETTEENTRY& e = s.shown.colours[(*s.shown.pixels)[size_t(y) * 640 + size_t(x)]];
    return model::Rgb{e.peRed, e.peGreen, e.peBlue};
}

struct Box {
    // Starts inverted, so that two equal pictures give (640, 480)-(0, 0).
    int left = 640, top = 480, right = 0, bottom = 0;
    bool operator==(const Box&) const = default;
};

Box Changed(const record::sample& a, const record::sample& b) {
    Box box;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (!(At(a, x, y) == At(b, x, y))) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

TEST(GifWriter, FramesFollowThePicturesWhateverTheirIndexes) {
    // A fixed seed gives the same random pixels on every run.
    std::mt19937 rng(5);
    auto random_pixels = [&] {
        auto p = std::make_shared<std::vector<BYTE>>(640 * 480);
        for (BYTE& b : *p)
            b = BYTE(rng());
        return p;
    };
    // 256 different colours.
    std::array<PALETTEENTRY, 256> k0{};
    for (int n = 0; n < 256; ++n)
        k0[size_t(n)] = PALETTEENTRY{BYTE(n), BYTE(255 - n), BYTE(n * 7), 0};

    Pixels a = random_pixels();
    auto b = std::make_shared<std::vector<BYTE>>(*a);
    // Inside x 200..216, y 100..129 only pixels with (x + y) % 3 == 0 take the next index; k0's
    // 256 entries all differ, so each of those changes colour and the rest of that box keeps its
    // own.
    for (int y = 100; y < 130; ++y)
        for (int x = 200; x < 217; ++x)
            if ((x + y) % 3 == 0)
                (*b)[size_t(y) * 640 + size_t(x)] = BYTE((*b)[size_t(y) * 640 + size_t(x)] + 1);
    std::array<PALETTEENTRY, 256> k3{};
    // k3 differs from k0 at every index, so the 60 ms sample changes the colour of every pixel
    // without touching an index.
    for (int n = 0; n < 256; ++n)
        k3[size_t(n)] = PALETTEENTRY{BYTE(n), BYTE(n), BYTE(255 - n), 0};
    // The same picture through other indexes.
    auto d = std::make_shared<std::vector<BYTE>>(*b);
    for (BYTE& i : *d)
        i = BYTE(i + 1);
    std::array<PALETTEENTRY, 256> k4{};
    // k4[i + 1] is k3[i], so d through k4 shows exactly what b through k3 does.
    for (int n = 0; n < 256; ++n)
        k4[size_t(n)] = k3[size_t((n + 255) % 256)];
    // Every colour moves to another index: all 256 change, and some pixels keep theirs.
    auto e = random_pixels();
    std::array<PALETTEENTRY, 256> k6{};
    for (int n = 0; n < 256; ++n)
        k6[size_t(n)] = k4[size_t((n + 7) % 256)];

    // The 20 ms sample repeats the 0 ms one and the 80 ms sample redraws the 60 ms picture, so
    // neither may become a frame.
    std::vector<record::sample> samples{Sample(0, a, k0),  Sample(20, a, k0), Sample(40, b, k0),
                                        Sample(60, b, k3), Sample(80, d, k4), Sample(100, e, k6)};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(record::EncodeGif(samples, 140, 1, "title", bytes, error)) << error;
    std::string folder = MakeScratchDir();
    std::string path = folder + "/w.gif";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    const std::vector<size_t> shown{0, 2, 3, 5}; // the samples at which the picture changed
    // Each delay runs to the next shown sample, or to the length of 140: 0 to 40 is 4, 40 to 60 is
    // 2, 60 to 100 is 4 because 80 brings no frame, and 100 to 140 is 4.
    const std::vector<int> delays{4, 2, 4, 4};
    decode::Gif gif;
    size_t frame = 0;
    ASSERT_TRUE(decode::ReadGif(
        path, gif, error,
        [&](const decode::Frame& fr, const decode::Image& screen) {
            // A frame beyond the expected four fails at once instead of indexing past shown.
            ASSERT_LT(frame, shown.size());
            const record::sample& want = samples[shown[frame]];
            int wrong = 0;
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    wrong += !(screen.pixels[size_t(y) * 640 + size_t(x)] == At(want, x, y));
            EXPECT_EQ(wrong, 0) << "frame " << frame;
            EXPECT_EQ(fr.delay_cs, delays[frame]) << "frame " << frame;
            if (frame > 0) {
                EXPECT_EQ((Box{fr.left, fr.top, fr.left + fr.width, fr.top + fr.height}),
                          Changed(samples[shown[frame - 1]], want))
                    << "frame " << frame;
            }
            ++frame;
        }))
        << error;
    EXPECT_EQ(frame, shown.size());
    ASSERT_EQ(gif.frames.size(), shown.size());
    EXPECT_TRUE(gif.frames[1].transparent) << "the new pixels' block holds unchanged ones";
    EXPECT_FALSE(gif.frames[3].transparent) << "256 colours changed: no room for transparency";
    EXPECT_EQ(gif.frames[3].local_colours, 256);
    EXPECT_EQ(gif.comment, "title");
    RemoveScratchDir(folder);
}

} // namespace
