/*
 * Computes the 256 device colours the viewer shows at a time, from the palette bytes and the key
 * presses alone. At turns the file's 6-bit triples into colours through a brightness table. It
 * then overwrites the five cycling ranges and the pulse entry according to how often each has
 * fired by time_ms, with slower stretching every period. Picture spreads these colours over a 16 x
 * 16 grid of blocks.
 */
#include "model.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace model {
namespace {

struct Range {
    int top;
    // With 4 entries, a 200 ms period and time 450, firings is 3, so entry 232 shows table[2].
    std::vector<Rgb> table; // 8-bit colours; entry top - k shows table[(firings - 1 + k) % n]
    uint32_t period_ms;
};

const Range kRanges[] = {
    {232, {{0, 108, 0}, {11, 115, 7}, {27, 123, 15}, {43, 131, 27}}, 200},
    {253,
     {{83, 63, 43}, {75, 59, 43}, {67, 55, 39}, {63, 51, 39}, {55, 47, 35}, {51, 43, 35}},
     200},
    {242, {{255, 0, 0}, {215, 0, 0}, {147, 43, 11}, {255, 119, 0}, {255, 59, 0}}, 200},
    {247, {{71, 0, 0}, {123, 0, 0}, {179, 0, 0}, {123, 0, 0}, {71, 0, 0}}, 142},
    {237, {{107, 107, 111}, {99, 103, 127}, {87, 107, 143}, {0, 147, 163}, {107, 187, 255}}, 100},
};
constexpr uint32_t kPulsePeriodMs = 33;
constexpr int kPulseEntry = 254;

std::array<int, 64> Table(double exponent) {
    std::array<int, 64> table{};
    for (int i = 0; i < 64; ++i) {
        double x = std::pow(double(i), exponent);
        // With exponent 1 the table is the identity; larger exponents push the upper entries to
        // the cap of 63.
        table[size_t(i)] = x > 63.0 ? 63 : x > 0.0 ? int(x) : 0;
    }
    return table;
}

Rgb Shown(int r, int g, int b, const std::array<int, 64>& table) {
    // A component above 63 blacks out the whole entry; otherwise the shift scales 0..63 to 0..252.
    if (r > 63 || g > 63 || b > 63)
        return Rgb{};
    return Rgb{uint8_t(table[size_t(r)] << 2), uint8_t(table[size_t(g)] << 2),
               uint8_t(table[size_t(b)] << 2)};
}

// The pulse walks 0 -> 60 -> 0 in steps of 4, its first step up from 0.
int PulseLevel(uint32_t steps) {
    // Phase 16 gives 56, and phase 0 returns to 0.
    uint32_t phase = steps % 30; // 15 steps up, 15 down
    return phase <= 15 ? int(4 * phase) : int(4 * (30 - phase));
}

} // namespace

double ExponentAfter(int brighter) {
    double exponent = 1.0;
    for (int i = 0; i < brighter; ++i)
        if (exponent < 1.7)
            exponent += 0.007;
    return exponent;
}

Colours At(const std::vector<uint8_t>& file, int brighter, int slower, uint32_t time_ms) {
    std::array<int, 64> table = Table(ExponentAfter(brighter));
    // Presses beyond 9 count as 9, so periods are at most ten times as long; 3 presses turn the
    // 200 ms ranges into 800 ms.
    uint32_t factor = uint32_t(1 + (slower > 9 ? 9 : slower));
    Colours colours;
    for (int n = 0; n < 256; ++n) {
        auto byte = [&](int i) { return size_t(i) < file.size() ? int(file[size_t(i)]) : 0; };
        colours[size_t(n)] = Shown(byte(3 * n), byte(3 * n + 1), byte(3 * n + 2), table);
    }
    // A group fires on the first pass and then every period: one pass per millisecond.
    for (const Range& range : kRanges) {
        uint32_t firings = time_ms / (range.period_ms * factor) + 1;
        size_t n = range.table.size();
        for (size_t k = 0; k < n; ++k) {
            const Rgb& c = range.table[(firings - 1 + k) % n];
            // The range tables are 8-bit, so they are shifted to 6 bits and then go through the
            // same brightness table as the file's entries.
            colours[size_t(range.top) - k] = Shown(c.r >> 2, c.g >> 2, c.b >> 2, table);
        }
    }
    // At time 0, steps is 1, so the pulse already shows level 4.
    uint32_t steps = time_ms / (kPulsePeriodMs * factor) + 1;
    colours[kPulseEntry] = Shown(PulseLevel(steps), 0, 0, table);
    return colours;
}

int GridIndex(int x, int y) {
    return 16 * (y / 30) + x / 40;
}

std::vector<Rgb> Picture(const Colours& colours, int scale) {
    std::vector<Rgb> picture(size_t(640 * scale) * size_t(480 * scale));
    for (int y = 0; y < 480 * scale; ++y)
        for (int x = 0; x < 640 * scale; ++x)
            picture[size_t(y) * size_t(640 * scale) + size_t(x)] =
                colours[size_t(GridIndex(x / scale, y / scale))];
    return picture;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // Three bytes per entry for 256 entries; anything after the 768th is ignored.
    if (bytes.size() > 768)
        bytes.resize(768);
    return bytes;
}

} // namespace model
