// Photoshop Color Swatch: a version 1 section (u16 1, u16 count, count x (u16 colour space,
// 4 x u16)), usually followed by a version 2 section of the same colours with names (after each
// colour a u32 name length in UTF-16 units with the terminating 0, then the UTF-16BE name). The
// version 2 section is read where there is one, for its names; else the version 1 section; a file
// of a version 2 section alone is read too. The sections must fill the file exactly and hold the
// same number of colours: detection relies on this to tell a swatch file from a headerless table.
// The colour spaces, as Adobe's file format description gives them:
//   0 RGB: 0..65535 each; 8 bits are value / 257 rounded, so the writer's v x 257 reads back as v.
//   1 HSB: hue 0..65535 for 0..360 degrees, saturation and brightness 0..65535.
//   2 CMYK: 0..65535 each, where 65535 is no ink and 0 full ink ("0 = 100% ink": pure cyan is
//     0, 65535, 65535, 65535).
//   7 Lab: L 0..10000, a and b signed -12800..12700, in hundredths.
//   8 Grayscale: 0..10000, read as black ink like K: 0 is white, 10000 black.
// Any other space (the colour books, wide CMYK) is refused with its number, and so is a value
// outside its range. Written: both sections, RGB, each colour named from the palette or, where
// it has no name (or an empty one) for entry N, "Colour N".
#include "formats/bytes.h"
#include "formats/colour_models.h"
#include "formats/formats.h"
#include "formats/text.h"
#include "formats/utf16.h"

namespace formats {
namespace {

constexpr size_t section_header_bytes = 4; // version, count
constexpr size_t colour_bytes = 10;        // space, four values
constexpr uint16_t rgb_space = 0, hsb_space = 1, cmyk_space = 2, lab_space = 7, grey_space = 8;
constexpr size_t name_units_limit = 0xFFFE; // no real name comes near it

struct reading {
    palette p;
    size_t hsbs = 0, cmyks = 0, labs = 0, greys = 0; // colours converted by formula
    size_t replaced = 0;                             // unpaired surrogates in names
};

int16_t signed_value(uint16_t v) {
    return int16_t(v); // two's complement, as Photoshop stores a and b
}

// One colour of the given space; false with why it cannot be read.
bool to_rgb(uint16_t space, const uint16_t (&v)[4], colour& c, reading& r, std::string& why) {
    switch (space) {
    case rgb_space:
        c = {uint8_t((v[0] + 128u) / 257u), uint8_t((v[1] + 128u) / 257u),
             uint8_t((v[2] + 128u) / 257u)};
        return true;
    case hsb_space:
        c = hsb_to_rgb(v[0] * 360.0 / 65535.0, v[1] / 65535.0, v[2] / 65535.0);
        ++r.hsbs;
        return true;
    case cmyk_space:
        c = cmyk_to_rgb(1 - v[0] / 65535.0, 1 - v[1] / 65535.0, 1 - v[2] / 65535.0,
                        1 - v[3] / 65535.0);
        ++r.cmyks;
        return true;
    case lab_space: {
        int16_t a = signed_value(v[1]), b = signed_value(v[2]);
        if (v[0] > 10000) {
            why = "its Lab lightness " + std::to_string(v[0]) + " is above 10000";
            return false;
        }
        if (a < -12800 || a > 12700 || b < -12800 || b > 12700) {
            why = "its Lab a and b (" + std::to_string(a) + ", " + std::to_string(b) +
                  ") are not both within -12800..12700";
            return false;
        }
        c = lab_to_rgb(v[0] / 100.0, a / 100.0, b / 100.0);
        ++r.labs;
        return true;
    }
    case grey_space:
        if (v[0] > 10000) {
            why = "its grey value " + std::to_string(v[0]) + " is above 10000";
            return false;
        }
        c = grey_to_rgb(1 - v[0] / 10000.0);
        ++r.greys;
        return true;
    default:
        why = "its colour space " + std::to_string(space) +
              " is not one this reader knows (0 RGB, 1 HSB, 2 CMYK, 7 Lab, 8 grayscale)";
        return false;
    }
}

// The section at at (its header there and of the given version); at moves past it.
bool read_section(bytes_in in, size_t& at, uint16_t version, reading& r, std::string& error) {
    std::string section = "the version " + std::to_string(version) + " section";
    size_t count = read_be16(in, at + 2);
    at += section_header_bytes;
    if (version == 1 && count > (in.size() - at) / colour_bytes) {
        error = section + " says " + std::to_string(count) + " colours but holds " +
                std::to_string((in.size() - at) / colour_bytes);
        return false;
    }
    // A version 2 colour takes at least colour_bytes + 4, so a count that lies ends at the end.
    for (size_t i = 0; i < count; ++i) {
        std::string where = "colour entry " + std::to_string(i) + " of " + section;
        if (in.size() - at < colour_bytes) {
            error = section + " says " + std::to_string(count) + " colours but the file ends " +
                    (at == in.size() ? "after " : "inside colour entry ") + std::to_string(i);
            return false;
        }
        uint16_t space = read_be16(in, at);
        uint16_t v[4] = {read_be16(in, at + 2), read_be16(in, at + 4), read_be16(in, at + 6),
                         read_be16(in, at + 8)};
        at += colour_bytes;
        std::string name;
        if (version == 2) {
            if (in.size() - at < 4) {
                error = where + ": the file ends inside its name's length";
                return false;
            }
            uint64_t units = read_be32(in, at);
            at += 4;
            if (units > (in.size() - at) / 2) {
                error = where + ": its name of " + std::to_string(units) +
                        " UTF-16 units reaches beyond the file";
                return false;
            }
            if (units > 0 && read_be16(in, at + 2 * (size_t(units) - 1)) != 0) {
                error = where + ": its name does not end with a 0";
                return false;
            }
            name = utf16be_to_utf8(in.subspan(at), size_t(units), r.replaced);
            at += 2 * size_t(units);
            if (!name.empty())
                where += " (" + shown(name) + ")";
        }
        colour c;
        std::string why;
        if (!to_rgb(space, v, c, r, why)) {
            error = where + ": " + why;
            return false;
        }
        if (version == 2 && r.p.names.size() < max_colours)
            r.p.names.push_back(name);
        add_colour(r.p, c);
    }
    return true;
}

void add_notes(reading& r) {
    std::string converted_spaces = conversion_note(
        {converted{r.hsbs, "HSB", "the usual hexcone (hue 0..65535 for 0..360 degrees)"},
         converted{r.cmyks, "CMYK",
                   "255 x (1 - C) x (1 - K), likewise M and Y, where 65535 is no ink, without an "
                   "ink profile"},
         converted{r.labs, "Lab", lab_formula},
         converted{r.greys, "grayscale", "255 x (1 - g / 10000): 10000 is black"}});
    if (!converted_spaces.empty())
        r.p.notes.push_back(converted_spaces);
    if (r.replaced)
        r.p.notes.push_back(std::to_string(r.replaced) +
                            (r.replaced == 1 ? " character" : " characters") +
                            " of the names are unpaired UTF-16 surrogates: shown as U+FFFD");
}

void put_colour(bytes_out& out, const colour& c) {
    put_be16(out, rgb_space);
    for (uint8_t v : {c.r, c.g, c.b})
        put_be16(out, uint16_t(v * 257));
    put_be16(out, 0);
}

} // namespace

bool read_aco(bytes_in in, palette& out, std::string& error) {
    uint16_t version = in.size() >= 2 ? read_be16(in, 0) : 0;
    if (version != 1 && version != 2) {
        error = "not a Photoshop swatch file: it does not begin with version 1 or 2";
        return false;
    }
    if (in.size() < section_header_bytes) {
        error = "the ACO file ends inside its header";
        return false;
    }
    size_t at = 0;
    reading r;
    r.p.bits = 8;
    if (!read_section(in, at, version, r, error))
        return false;
    if (version == 1 && at < in.size()) {
        if (in.size() - at < section_header_bytes || read_be16(in, at) != 2) {
            error = size_text(in.size() - at) +
                    " follow the version 1 section, and they are not a version 2 section";
            return false;
        }
        reading named;
        named.p.bits = 8;
        if (!read_section(in, at, 2, named, error))
            return false;
        if (named.p.found != r.p.found) {
            error = "the version 1 section holds " + std::to_string(r.p.found) +
                    " colours but the version 2 section " + std::to_string(named.p.found);
            return false;
        }
        r = std::move(named);
    }
    if (at != in.size()) {
        error = size_text(in.size() - at) + " follow the version 2 section";
        return false;
    }
    if (r.p.found == 0) {
        error = "the ACO file holds no colours";
        return false;
    }
    add_notes(r);
    out = std::move(r.p);
    return true;
}

bytes_out write_aco(const palette& p) {
    bytes_out out;
    put_be16(out, 1);
    put_be16(out, uint16_t(p.colours.size()));
    for (const colour& c : p.colours)
        put_colour(out, c);
    put_be16(out, 2);
    put_be16(out, uint16_t(p.colours.size()));
    for (size_t i = 0; i < p.colours.size(); ++i) {
        put_colour(out, p.colours[i]);
        bool named = i < p.names.size() && !p.names[i].empty();
        std::u16string units =
            utf8_to_utf16(named ? p.names[i] : "Colour " + std::to_string(i), name_units_limit);
        put_be32(out, uint32_t(units.size() + 1));
        put_utf16be(out, units);
        put_be16(out, 0);
    }
    return out;
}

} // namespace formats
