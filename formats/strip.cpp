// The strip rule: which colours an image's pixels make, in which order. A strip is drawn one of a
// few ways (one pixel per colour, or a swatch of N x N pixels per colour, in rows); anything else
// with few colours still gives them, in the order they first appear, and says so.
#include <numeric>

#include "formats/formats.h"

namespace formats {
namespace {

// A pixel's colour without its alpha: the palette has no alpha, and two pixels that differ only
// in alpha are one colour here.
uint32_t colour_at(const rgba_image& image, uint64_t pixel) {
    const uint8_t* p = image.rgba.data() + pixel * 4;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

colour to_colour(uint32_t rgb) {
    return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
}

// The largest N such that every N x N cell is one colour: N divides the width, the height and
// every position where a colour changes from the pixel before it (to the left or above), so it
// is their greatest common divisor. One pass, which stops once the divisor is down to 1.
uint32_t cell_size(const rgba_image& image) {
    const uint32_t width = image.width, height = image.height;
    uint32_t n = std::gcd(width, height);
    for (uint32_t y = 0; y < height && n > 1; ++y) {
        const uint64_t row = uint64_t(y) * width;
        for (uint32_t x = 0; x < width && n > 1; ++x) {
            uint32_t here = colour_at(image, row + x);
            if (x % n != 0 && here != colour_at(image, row + x - 1))
                n = std::gcd(n, x);
            if (y % n != 0 && here != colour_at(image, row - width + x))
                n = std::gcd(n, y);
        }
    }
    return n;
}

uint64_t count_translucent(const rgba_image& image, uint64_t pixels) {
    uint64_t count = 0;
    for (uint64_t i = 0; i < pixels; ++i)
        count += image.rgba[i * 4 + 3] < 255;
    return count;
}

// Every distinct colour in order of first appearance; false with the count when there are more
// than max_colours. A bit per possible colour (2 MB) keeps it one pass whatever the image.
bool distinct_colours(const rgba_image& image, uint64_t pixels, palette& out, std::string& error) {
    std::vector<uint64_t> seen(size_t(1) << 18);
    uint64_t count = 0;
    for (uint64_t i = 0; i < pixels; ++i) {
        uint32_t rgb = colour_at(image, i);
        uint64_t& word = seen[rgb >> 6];
        uint64_t bit = uint64_t(1) << (rgb & 63);
        if (word & bit)
            continue;
        word |= bit;
        if (++count <= max_colours)
            add_colour(out, to_colour(rgb));
    }
    if (count > max_colours) {
        error = "the image has " + std::to_string(count) +
                " colours; a palette strip has at most " + std::to_string(max_colours);
        return false;
    }
    out.notes.push_back("the image is neither a 1-pixel strip nor made of square cells of one "
                        "colour: its " +
                        std::to_string(count) + (count == 1 ? " colour" : " colours") +
                        " are taken in the order they first appear, row by row");
    return true;
}

} // namespace

// A 1-pixel-high image is one colour per pixel, left to right, and a 1-pixel-wide one one colour
// per pixel, top to bottom. Otherwise an image of square cells of one colour (N x N, N > 1, the
// largest N) is one colour per cell, row by row. Repeats are kept in both: they are entries of
// the palette. Any other image gives its distinct colours, at most 256 of them.
bool read_strip(const rgba_image& image, palette& out, std::string& error) {
    out = palette{};
    out.bits = 8;
    const uint64_t pixels = uint64_t(image.width) * image.height;
    if (pixels == 0) {
        error = "the image is empty";
        return false;
    }
    if (pixels > image_pixel_limit) {
        error = "the image has " + std::to_string(pixels) +
                " pixels; a palette strip has at most " + std::to_string(image_pixel_limit);
        return false;
    }
    if (image.rgba.size() != pixels * 4) {
        error = "the decoded pixels do not fill the image";
        return false;
    }

    if (image.width == 1 || image.height == 1) {
        for (uint64_t i = 0; i < pixels; ++i)
            add_colour(out, to_colour(colour_at(image, i)));
    } else if (uint32_t n = cell_size(image); n > 1) {
        for (uint32_t y = 0; y < image.height; y += n)
            for (uint32_t x = 0; x < image.width; x += n)
                add_colour(out, to_colour(colour_at(image, uint64_t(y) * image.width + x)));
    } else if (!distinct_colours(image, pixels, out, error)) {
        out = palette{};
        return false;
    }

    if (uint64_t translucent = count_translucent(image, pixels))
        out.notes.push_back(std::to_string(translucent) +
                            (translucent == 1 ? " pixel is" : " pixels are") +
                            " not opaque: colours are taken as they are, without their alpha");
    return true;
}

} // namespace formats
