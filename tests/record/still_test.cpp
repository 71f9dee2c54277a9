// PNG stills against an independent expansion of the grid through the model's colours at the
// still's time, for sample palettes, odd files, keys, scales and times on both sides of a firing.
#include <gtest/gtest.h>

#include <random>

#include "decode.h"
#include "model.h"
#include "tool.h"

namespace {

struct StillCase {
    const char* name;
    const char* palette; // a sample, or "random", "short" or "missing"
    const char* seconds; // "" for the default, time 0
    uint32_t time_ms;
    int brighter, slower, scale;
    int status;
};

void PrintTo(const StillCase& c, std::ostream* os) {
    *os << c.name;
}

// A palette file of the case's kind in folder; "" for a missing one.
std::string PaletteFile(const std::string& kind, const std::string& folder) {
    if (kind == "missing")
        return folder + "/no-such.pal";
    if (kind != "random" && kind != "short")
        return tool::Sample(kind);
    // Any byte at all: components above 63 make their entry black.
    std::mt19937 rng(kind == "random" ? 11 : 12);
    std::vector<uint8_t> bytes(kind == "random" ? 768 : 100);
    for (uint8_t& b : bytes)
        b = uint8_t(kind == "random" ? rng() % 80 : rng() % 64);
    std::string path = folder + "/" + kind + ".pal";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

// The first pixel whose colour differs from the grid through the colours, or "".
std::string FirstDifference(const decode::Image& image, const model::Colours& colours, int scale) {
    if (image.width != 640 * scale || image.height != 480 * scale)
        return "size " + std::to_string(image.width) + " x " + std::to_string(image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const model::Rgb& got = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
            int index = model::GridIndex(x / scale, y / scale);
            const model::Rgb& want = colours[size_t(index)];
            if (!(got == want))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") of index " +
                       std::to_string(index) + ": " + std::to_string(got.r) + "," +
                       std::to_string(got.g) + "," + std::to_string(got.b) + " instead of " +
                       std::to_string(want.r) + "," + std::to_string(want.g) + "," +
                       std::to_string(want.b);
        }
    return "";
}

using Still = tool::InFolder<StillCase>;

TEST_P(Still, EveryPixelIsTheModelsColourAtItsTime) {
    const StillCase& c = GetParam();
    std::string palette = PaletteFile(c.palette, folder);
    std::vector<std::string> args{palette, "still.png"};
    tool::AddOptions(args, c.seconds, c.brighter, c.slower, c.scale);
    tool::Result run = tool::Run(args, folder);
    ASSERT_EQ(run.status, c.status) << run.err;

    decode::Image image;
    std::string error;
    ASSERT_TRUE(decode::Png(folder + "/still.png", image, error)) << error;
    model::Colours want = model::At(model::ReadFile(palette), c.brighter, c.slower, c.time_ms);
    EXPECT_EQ(FirstDifference(image, want, c.scale), "");
}

// Pulse steps come every 33 ms and group C every 100 ms, A every 200: a still just before and at
// each shows whether time 0 and the clock's step are where they belong.
const StillCase kStills[] = {
    {"Rainbow", "rainbow.pal", "", 0, 0, 0, 1, 0},
    {"BeforeTheSecondPulseStep", "rainbow.pal", "0.032", 32, 0, 0, 1, 0},
    {"AtTheSecondPulseStep", "rainbow.pal", "0.033", 33, 0, 0, 1, 0},
    {"BeforeGroupCFiresAgain", "sunset.pal", "0.099", 99, 0, 0, 1, 0},
    {"AtGroupCsSecondFiring", "sunset.pal", "0.1", 100, 0, 0, 1, 0},
    {"LaterAndScaled", "sunset.pal", "1.234", 1234, 0, 0, 2, 0},
    {"BrighterSlowerScaled", "grey.pal", "0.5", 500, 20, 3, 3, 0},
    {"SlowerAtTheSlowPeriods", "rainbow.pal", "0.33", 330, 0, 9, 1, 0},
    {"KeysBeyondTheirLimits", "rainbow.pal", "3", 3000, 150, 15, 1, 0},
    {"ComponentsAbove63AreBlack", "random", "7.777", 7777, 5, 0, 1, 0},
    {"AShortFileLeavesTheRestBlack", "short", "0.066", 66, 0, 1, 1, 0},
    {"AMissingFileShowsOnlyTheAnimation", "missing", "2", 2000, 0, 0, 1, 1},
    {"EightTimes", "rainbow.pal", "0.2", 200, 0, 0, 8, 0},
};

// The README's still is the tool's, and as the viewer shows rainbow.pal at time 0.
TEST(ReadmeStill, IsTheModelsFirstFrame) {
    decode::Image image;
    std::string error;
    ASSERT_TRUE(decode::Png(QUARNEL_DOCS "/screenshot.png", image, error)) << error;
    EXPECT_EQ(
        FirstDifference(image, model::At(model::ReadFile(tool::Sample("rainbow.pal")), 0, 0, 0), 1),
        "");
}

INSTANTIATE_TEST_SUITE_P(Record, Still, testing::ValuesIn(kStills),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
