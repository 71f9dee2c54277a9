// What the viewer shows at a time after its first animation pass, worked out here from the palette
// file and the keys alone: the fixed entries through the brightness table, the five cycling ranges
// and the pulse, and the grid that lays the entries out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace model {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

using Colours = std::array<Rgb, 256>;

// The exponent after this many keypad-plus presses.
double ExponentAfter(int brighter);

// The device colours at time_ms after the first animation pass. file holds the palette file's
// bytes (a short or missing file leaves the rest black); slower is the Page Down presses.
Colours At(const std::vector<uint8_t>& file, int brighter, int slower, uint32_t time_ms);

// The grid's index at a picture pixel: 16 x 16 blocks of 40 x 30.
int GridIndex(int x, int y);

// The picture through the colours, scale x scale screen pixels per picture pixel, row by row.
std::vector<Rgb> Picture(const Colours& colours, int scale);

std::vector<uint8_t> ReadFile(const std::string& path);

} // namespace model
