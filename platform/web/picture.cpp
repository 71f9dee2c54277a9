#include "platform/web/picture.h"

#include <algorithm>
#include <cstring>

namespace web {

namespace {

constexpr uint32_t opaque_black = 0xFF000000u;

// Bytes red, green, blue, alpha in memory: the order of ImageData on a little-endian machine,
// which wasm always is.
uint32_t Rgba(const PALETTEENTRY* colours, int n) {
    if (!colours)
        return opaque_black;
    const PALETTEENTRY& e = colours[n];
    return opaque_black | uint32_t(e.peBlue) << 16 | uint32_t(e.peGreen) << 8 | e.peRed;
}

} // namespace

picture::picture()
    : indexes(size_t(picture_width) * picture_height, 0),
      pixels(size_t(picture_width) * picture_height, opaque_black) {
    shown.fill(opaque_black);
    // The canvas starts black, every pixel index 0 until the surface says otherwise.
    where[0] = bounds{0, 0, picture_width, picture_height};
}

void picture::read_indexes(const BYTE* source, LONG pitch) {
    // A row pitch shorter than the picture leaves the rest of each row at index 0.
    size_t row = size_t(std::clamp<LONG>(pitch, 0, picture_width));
    for (int y = 0; y < picture_height; ++y) {
        BYTE* to = indexes.data() + size_t(y) * picture_width;
        std::memcpy(to, source + ptrdiff_t(y) * pitch, row);
        std::memset(to + row, 0, picture_width - row);
    }
}

void picture::redo_index(int n) {
    const bounds& b = where[size_t(n)];
    for (int y = b.y0; y < b.y1; ++y) {
        size_t first = size_t(y) * picture_width;
        for (int x = b.x0; x < b.x1; ++x)
            if (indexes[first + size_t(x)] == n)
                pixels[first + size_t(x)] = shown[size_t(n)];
    }
}

// Joins a rectangle to the last one where they continue each other along a row of blocks; the
// cycling ranges' entries sit side by side on the grid.
void picture::add_rect(rect r) {
    if (!changed.empty()) {
        rect& last = changed.back();
        if (last.y == r.y && last.h == r.h && last.x + last.w == r.x) {
            last.w += r.w;
            return;
        }
    }
    changed.push_back(r);
}

const std::vector<rect>& picture::update(const BYTE* source, LONG pitch,
                                         const PALETTEENTRY* colours, bool pixels_changed) {
    changed.clear();
    if (pixels_changed && source) {
        read_indexes(source, pitch);
        for (int n = 0; n < 256; ++n) {
            shown[size_t(n)] = Rgba(colours, n);
            where[size_t(n)] = bounds{};
        }
        bounds all;
        for (int y = 0; y < picture_height; ++y) {
            size_t first = size_t(y) * picture_width;
            for (int x = 0; x < picture_width; ++x) {
                BYTE n = indexes[first + size_t(x)];
                bounds& b = where[n];
                b.x0 = std::min(b.x0, x);
                b.x1 = std::max(b.x1, x + 1);
                b.y0 = std::min(b.y0, y);
                b.y1 = std::max(b.y1, y + 1);
                uint32_t colour = shown[n];
                if (pixels[first + size_t(x)] != colour) {
                    pixels[first + size_t(x)] = colour;
                    all.x0 = std::min(all.x0, x);
                    all.x1 = std::max(all.x1, x + 1);
                    all.y0 = std::min(all.y0, y);
                    all.y1 = std::max(all.y1, y + 1);
                }
            }
        }
        if (all.x0 < all.x1)
            changed.push_back({all.x0, all.y0, all.x1 - all.x0, all.y1 - all.y0});
        return changed;
    }
    for (int n = 0; n < 256; ++n) {
        uint32_t colour = Rgba(colours, n);
        if (colour == shown[size_t(n)])
            continue;
        shown[size_t(n)] = colour;
        const bounds& b = where[size_t(n)];
        if (b.x0 >= b.x1)
            continue; // no pixel shows this index
        redo_index(n);
        add_rect({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
    }
    return changed;
}

} // namespace web
