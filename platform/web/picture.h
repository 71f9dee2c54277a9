// The picture as the page's canvas holds it: 640 x 480 RGBA pixels made from the 8-bit surface
// through its palette, and after each present the rectangles whose pixels changed, so that the
// page hands the canvas only those (putImageData with a dirty rectangle).
//
// Knows nothing of the browser: the device passes the RGBA bytes and the rectangles to the page.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/memory/mode.h"
#include "platform/win32.h"

namespace web {

constexpr int picture_width = memory::mode_width;
constexpr int picture_height = memory::mode_height;

struct rect {
    int32_t x, y, w, h;
};

class picture {
  public:
    picture();

    // Brings the RGBA pixels up to date with the surface's pixels (rows of pitch bytes) shown
    // through colours (256 entries, or NULL for black). pixels_changed says the indexes may
    // differ from the last update; otherwise only the pixels of indexes whose colour changed
    // are redone. Returns rectangles that together cover every pixel whose colour changed.
    const std::vector<rect>& update(const BYTE* pixels, LONG pitch, const PALETTEENTRY* colours,
                                    bool pixels_changed);

    // Row after row, four bytes per pixel: red, green, blue, 255.
    const uint8_t* rgba() const { return reinterpret_cast<const uint8_t*>(pixels.data()); }

  private:
    struct bounds {
        int x0 = picture_width, y0 = picture_height, x1 = 0, y1 = 0; // empty while x0 >= x1
    };

    void read_indexes(const BYTE* source, LONG pitch);
    void redo_index(int n);
    void add_rect(rect r);

    std::vector<BYTE> indexes;    // 640 x 480, as last read from the surface
    std::vector<uint32_t> pixels; // 640 x 480, RGBA in memory order
    std::array<uint32_t, 256> shown{};
    std::array<bounds, 256> where{}; // the box around each index's pixels
    std::vector<rect> changed;
};

} // namespace web
