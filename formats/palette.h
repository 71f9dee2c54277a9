// The one in-memory palette every format reads into and writes from: up to 256 colours and the
// depth their components came in. No I/O here: readers take bytes, writers return bytes, so the
// same code builds into the command-line tool, the fuzz target and the browser build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace formats {

constexpr size_t max_colours = 256;

struct colour {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const colour&, const colour&) = default;
};

struct palette {
    std::vector<colour> colours;    // at most max_colours; the file's first ones
    int bits = 8;                   // 6 (the viewer's file) or 8
    size_t found = 0;               // colours the file holds; more than were kept when above 256
    std::string name;               // the palette's own name, where the format has one
    std::vector<std::string> names; // each colour's own name, where the format has them (ase, aco)
    std::vector<std::string> notes; // what reading did or assumed, one line each (said to the user)
};

// Keeps the first max_colours colours and counts them all.
inline void add_colour(palette& p, colour c) {
    if (p.colours.size() < max_colours)
        p.colours.push_back(c);
    ++p.found;
}

// Every format the library knows. The table in formats.cpp lists them in this order, which a
// compile-time check holds it to.
enum class format {
    vga,      // the viewer's file: 768 bytes of 6-bit components
    raw,      // 768 bytes of 8-bit components
    act,      // Adobe Color Table
    jasc,     // JASC-PAL text
    riff,     // Microsoft RIFF palette
    gpl,      // GIMP palette
    hex,      // one RRGGBB per line
    txt,      // paint.net palette
    ase,      // Adobe Swatch Exchange
    aco,      // Photoshop Color Swatch
    png,      // an indexed PNG's PLTE (read only)
    gif,      // a GIF's colour table (read only)
    strip,    // a truecolour or grey PNG's pixels, by the strip rule (read only)
    aseprite, // an Aseprite sprite's palette (read only)
    pcx,      // a 256-colour PCX's table (read only)
    bmp,      // a BMP's colour table (read only)
    ilbm,     // an IFF ILBM or PBM's CMAP (read only)
};
constexpr size_t format_count = size_t(format::ilbm) + 1;

using bytes_in = std::span<const uint8_t>;
using bytes_out = std::vector<uint8_t>;

} // namespace formats
