// Animated GIFs decoded frame by frame against the model at each frame's time: the fixed blocks,
// the five ranges and the pulse, under --slower and --brighter too. Also what makes the file a
// faithful and small animation: one frame per 20 ms sample at which the picture changed, delays
// that add up to the length, sub-rectangles that cover exactly the change, looping for ever.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <gif_lib.h>

#include "decode.h"
#include "model.h"
#include "tool.h"

namespace {

// One recording to make and check: the palette, the --seconds text, the length in ms that the
// delays must add up to, the three options and the exit status the tool must end with.
struct GifCase {
    const char* name;
    const char* palette; // a sample, or "missing"
    const char* seconds; // "" for the default, 5
    uint32_t length_ms;
    int brighter, slower, scale;
    int status;
};

void PrintTo(const GifCase& c, std::ostream* os) {
    *os << c.name;
}

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

// The screen area of the grid blocks whose colour differs between two moments.
Box ChangedBlocks(const model::Colours& before, const model::Colours& after, int scale) {
    // Sentinels that any changed block pulls in; when no block changed, right stays -1 and the
    // empty Box is returned. Block n = 17 at scale 2 starts at picture (40, 30) and gives screen
    // (80, 60)-(160, 120).
    Box box{1 << 30, 1 << 30, -1, -1};
    for (int n = 0; n < 256; ++n) {
        if (before[size_t(n)] == after[size_t(n)])
            continue;
        int left = 40 * (n % 16), top = 30 * (n / 16);
        box.left = std::min(box.left, left * scale);
        box.top = std::min(box.top, top * scale);
        box.right = std::max(box.right, (left + 40) * scale);
        box.bottom = std::max(box.bottom, (top + 30) * scale);
    }
    return box.right < 0 ? Box{} : box;
}

// Each screen pixel is mapped back to the picture by x / scale and y / scale and compared with its
// grid block's colour.
int Mismatches(const decode::Image& screen, const model::Colours& colours, int scale) {
    int wrong = 0;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            if (!(screen.pixels[size_t(y) * size_t(screen.width) + size_t(x)] ==
                  colours[size_t(model::GridIndex(x / scale, y / scale))]))
                ++wrong;
    return wrong;
}

void CheckAnimation(const std::string& path, const std::string& palette, const GifCase& c) {
    std::vector<uint8_t> file = model::ReadFile(palette);
    // The model is asked at each sample time with the same palette bytes and options the tool was
    // given; a missing palette reads as no bytes, so every fixed entry is black.
    auto at = [&](uint32_t t) { return model::At(file, c.brighter, c.slower, t); };
    decode::Gif gif;
    std::string error;
    uint32_t time = 0;
    std::vector<uint32_t> times;
    ASSERT_TRUE(decode::ReadGif(path, gif, error,
                                [&](const decode::Frame& frame, const decode::Image& screen) {
                                    // The time is stored before this frame's delay is added, so it
                                    // is when the frame appears; delays are in hundredths of a
                                    // second, 4 being 40 ms.
                                    times.push_back(time);
                                    EXPECT_EQ(Mismatches(screen, at(time), c.scale), 0)
                                        << "frame " << times.size() - 1 << " at " << time << " ms";
                                    time += uint32_t(frame.delay_cs) * 10;
                                }))
        << error;
    EXPECT_EQ(time, c.length_ms) << "the delays add up to the length";
    EXPECT_EQ(gif.width, 640 * c.scale);
    EXPECT_EQ(gif.height, 480 * c.scale);
    EXPECT_TRUE(gif.loops_forever);
    EXPECT_EQ(gif.comment, "Quarnel Pallette Demo");
    ASSERT_FALSE(gif.frames.empty());

    const decode::Frame& first = gif.frames[0];
    // Nothing is on the screen before the first frame, so it must draw all of it.
    EXPECT_EQ((Box{first.left, first.top, first.left + first.width, first.top + first.height}),
              (Box{0, 0, 640 * c.scale, 480 * c.scale}));
    EXPECT_EQ(gif.global_colours, 256);
    for (size_t i = 0; i < gif.frames.size(); ++i) {
        const decode::Frame& f = gif.frames[i];
        SCOPED_TRACE("frame " + std::to_string(i) + " at " + std::to_string(times[i]) + " ms");
        EXPECT_EQ(f.disposal, DISPOSE_DO_NOT);
        if (i == 0) {
            EXPECT_FALSE(f.transparent);
        }
        // Samples are 20 ms apart, so every delay is a whole number of samples: 2, 4, 6 hundredths
        // and so on.
        EXPECT_GE(f.delay_cs, 2) << "no delay shorter than 20 ms";
        EXPECT_EQ(f.delay_cs % 2, 0) << "a sample every 20 ms";
        // The last frame lasts until the end of the recording.
        uint32_t until = i + 1 < gif.frames.size() ? times[i + 1] : c.length_ms;
        // No change the file leaves out: every sample until the next frame shows this one.
        for (uint32_t t = times[i] + 20; t < until; t += 20)
            ASSERT_EQ(at(t), at(times[i])) << "the picture changed at " << t << " ms";
        if (i == 0)
            continue;
        EXPECT_NE(at(times[i]), at(times[i - 1])) << "a frame without a change";
        EXPECT_EQ((Box{f.left, f.top, f.left + f.width, f.top + f.height}),
                  ChangedBlocks(at(times[i - 1]), at(times[i]), c.scale))
            << "the frame covers exactly what changed";
        // Blocks inside the rectangle that kept their colour are left transparent.
        model::Colours before = at(times[i - 1]), after = at(times[i]);
        bool kept = false;
        // The rectangle's edges are multiples of 40 and 30 times scale, as the blocks' are, so a
        // block lies inside it exactly when its top-left corner does.
        for (int n = 0; n < 256; ++n) {
            int x = 40 * (n % 16) * c.scale, y = 30 * (n / 16) * c.scale;
            kept |= before[size_t(n)] == after[size_t(n)] && x >= f.left && x < f.left + f.width &&
                    y >= f.top && y < f.top + f.height;
        }
        EXPECT_EQ(f.transparent, kept);
        EXPECT_GT(f.local_colours, 0) << "its own colours";
        EXPECT_LE(f.local_colours, 64);
    }
}

using Animation = tool::InFolder<GifCase>;

TEST_P(Animation, EachFrameIsTheModelAtItsTimeAndChangesOnlyWhereThePictureDid) {
    const GifCase& c = GetParam();
    // none.pal is never created in the fresh folder, so the tool ends with status 1 and the model
    // reads an empty file.
    std::string palette =
        std::string(c.palette) == "missing" ? folder + "/none.pal" : tool::Sample(c.palette);
    std::vector<std::string> args{palette, "moving.gif"};
    tool::AddOptions(args, c.seconds, c.brighter, c.slower, c.scale);
    tool::Result run = tool::Run(args, folder);
    ASSERT_EQ(run.status, c.status) << run.err;
    CheckAnimation(folder + "/moving.gif", palette, c);
}

// The README's animation is the tool's, and as the viewer shows rainbow.pal.
TEST(ReadmeAnimation, IsTheModelsFirstFiveSeconds) {
    CheckAnimation(QUARNEL_DOCS "/cycling.gif", tool::Sample("rainbow.pal"),
                   GifCase{"docs", "rainbow.pal", "", 5000, 0, 0, 1, 0});
}

// Each length is the seconds text in ms, 5000 for the default; "0.02" is a single 20 ms sample,
// one frame with a delay of 2.
const GifCase kAnimations[] = {
    {"FiveSecondsByDefault", "rainbow.pal", "", 5000, 0, 0, 1, 0},
    {"Slower", "sunset.pal", "4", 4000, 0, 3, 1, 0},
    {"SlowestAndBrighter", "grey.pal", "6", 6000, 45, 12, 1, 0},
    {"BrighterScaled", "grey.pal", "2", 2000, 30, 0, 2, 0},
    {"OneSample", "rainbow.pal", "0.02", 20, 0, 0, 1, 0},
    {"AMissingFileShowsOnlyTheAnimation", "missing", "1.5", 1500, 0, 0, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Record, Animation, testing::ValuesIn(kAnimations),
                         [](const auto& info) { return std::string(info.param.name); });

// An unopenable file reads as an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Deterministic, TheSameFileAndOptionsGiveTheSameBytes) {
    // Two separate folders, so that neither run sees the other's output; each makes a GIF and a
    // PNG with the same options.
    std::string one = MakeScratchDir(), two = MakeScratchDir();
    for (const char* name : {"a.gif", "a.png"})
        for (const std::string& folder : {one, two})
            ASSERT_EQ(tool::Run({tool::Sample("sunset.pal"), name, "--seconds", "1.2", "--slower",
                                 "2", "--brighter", "7"},
                                folder)
                          .status,
                      0);
    for (const char* name : {"/a.gif", "/a.png"}) {
        std::string first = Bytes(one + name);
        // An empty file in both folders would compare equal, so emptiness is ruled out first.
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(first, Bytes(two + name)) << name;
    }
    RemoveScratchDir(one);
    RemoveScratchDir(two);
}

} // namespace
