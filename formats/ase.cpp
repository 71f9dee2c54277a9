// Adobe Swatch Exchange: "ASEF", version 1.0, a block count, then big-endian blocks (u16 type,
// u32 length, body). A colour entry (0x0001) holds a UTF-16 name, a model ("RGB ", "Gray", "CMYK"
// or "LAB ") with its float components, and a colour type; groups (0xC001 ... 0xC002) are read
// flat, in order. Every block the count promises must be there, and nothing may follow them;
// within a block, bytes after what its type holds are left alone.
// Models other than RGB are converted by formula (colour_models.h) and said in a note. A component
// that is not a finite number refuses the file: no colour can be made of it. One outside its range
// is taken to the nearest end, and said.
// Written: RGB entries of the normal type, each with its own name or a made-up "Colour N" for
// entry N where the palette has none (or an empty one), inside a group named after the palette
// where it has a name.
#include <cmath>
#include <cstring>

#include "formats/bytes.h"
#include "formats/colour_models.h"
#include "formats/formats.h"
#include "formats/text.h"
#include "formats/utf16.h"

namespace formats {
namespace {

constexpr size_t header_bytes = 12; // "ASEF", version, block count
constexpr size_t block_header_bytes = 6;
constexpr uint16_t colour_entry = 0x0001, group_start = 0xC001, group_end = 0xC002;
constexpr uint16_t normal_colour = 2;
constexpr size_t name_units_limit = 0xFFFE; // the terminating 0 makes it the u16's largest

struct model {
    const char* tag;
    const char* name; // as messages say it
    size_t components;
};
constexpr model rgb{"RGB ", "RGB", 3}, grey{"Gray", "Gray", 1}, cmyk{"CMYK", "CMYK", 4},
    lab{"LAB ", "Lab", 3};
constexpr const model* models[] = {&rgb, &grey, &cmyk, &lab};

// What reading has gathered so far.
struct reading {
    palette p;
    size_t greys = 0, cmyks = 0, labs = 0; // colours converted by formula
    size_t clamped = 0;                    // components taken into their range
    size_t replaced = 0;                   // unpaired surrogates in names
    size_t groups = 0, unknown_blocks = 0;
    std::string first_group;
};

float float_at(bytes_in in, size_t at) {
    uint32_t bits = read_be32(in, at);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void put_float(bytes_out& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put_be32(out, bits);
}

double clamp_counted(double v, double low, double high, size_t& clamped) {
    if (v >= low && v <= high)
        return v;
    ++clamped;
    return v < low ? low : high;
}

// A name at the start of body: its length in UTF-16 units with the terminating 0, then the units.
// used is the bytes it takes. False with what is wrong.
bool read_name(bytes_in body, size_t& used, std::string& name, size_t& replaced,
               std::string& what) {
    if (body.size() < 2) {
        what = "the block ends inside its name's length";
        return false;
    }
    size_t units = read_be16(body, 0);
    if (units > (body.size() - 2) / 2) {
        what = "its name of " + std::to_string(units) +
               " UTF-16 units reaches beyond the block's " + size_text(body.size());
        return false;
    }
    if (units > 0 && read_be16(body, 2 + 2 * (units - 1)) != 0) {
        what = "its name does not end with a 0";
        return false;
    }
    name = utf16be_to_utf8(body.subspan(2), units, replaced);
    used = 2 + 2 * units;
    return true;
}

bool read_entry(bytes_in body, reading& r, std::string& error) {
    std::string where = "colour entry " + std::to_string(r.p.found);
    std::string name, what;
    size_t at = 0;
    if (!read_name(body, at, name, r.replaced, what)) {
        error = where + ": " + what;
        return false;
    }
    if (!name.empty())
        where += " (" + shown(name) + ")";
    if (body.size() - at < 4) {
        error = where + ": the block ends before its colour model";
        return false;
    }
    const model* m = nullptr;
    for (const model* candidate : models)
        if (std::memcmp(body.data() + at, candidate->tag, 4) == 0)
            m = candidate;
    if (!m) {
        std::string_view tag(reinterpret_cast<const char*>(body.data() + at), 4);
        error = where + ": its colour model " + shown(tag) + " is not RGB, Gray, CMYK or LAB";
        return false;
    }
    at += 4;
    if (body.size() - at < 4 * m->components + 2) { // the components, then the colour type
        error = where + ": the block ends inside its " + m->name + " components";
        return false;
    }
    double v[4] = {};
    for (size_t i = 0; i < m->components; ++i) {
        float f = float_at(body, at + 4 * i);
        if (!std::isfinite(f)) {
            error = where + ": its " + m->name + " component " + std::to_string(i + 1) +
                    " is not a finite number";
            return false;
        }
        v[i] = f;
    }
    // The colour type (global, spot or normal) does not change the colour.
    colour c;
    if (m == &lab) {
        c = lab_to_rgb(100 * clamp_counted(v[0], 0, 1, r.clamped),
                       clamp_counted(v[1], -128, 127, r.clamped),
                       clamp_counted(v[2], -128, 127, r.clamped));
        ++r.labs;
    } else {
        for (size_t i = 0; i < m->components; ++i)
            v[i] = clamp_counted(v[i], 0, 1, r.clamped);
        if (m == &rgb) {
            c = {unit_to_eight(v[0]), unit_to_eight(v[1]), unit_to_eight(v[2])};
        } else if (m == &grey) {
            c = grey_to_rgb(v[0]);
            ++r.greys;
        } else {
            c = cmyk_to_rgb(v[0], v[1], v[2], v[3]);
            ++r.cmyks;
        }
    }
    if (r.p.names.size() < max_colours)
        r.p.names.push_back(name);
    add_colour(r.p, c);
    return true;
}

bool read_group(bytes_in body, reading& r, std::string& error) {
    ++r.groups;
    if (body.empty()) // a group without a name
        return true;
    std::string name, what;
    size_t used = 0;
    if (!read_name(body, used, name, r.replaced, what)) {
        error = "group " + std::to_string(r.groups) + ": " + what;
        return false;
    }
    if (r.groups == 1)
        r.first_group = name;
    return true;
}

void add_notes(reading& r) {
    std::vector<std::string>& notes = r.p.notes;
    std::string converted_models = conversion_note({converted{r.greys, "Gray", "(g, g, g) x 255"},
                                                    converted{r.cmyks, "CMYK", cmyk_formula},
                                                    converted{r.labs, "Lab", lab_formula}});
    if (!converted_models.empty())
        notes.push_back(converted_models);
    if (r.clamped)
        notes.push_back(std::to_string(r.clamped) +
                        (r.clamped == 1 ? " component was" : " components were") +
                        " outside its model's range: taken to the nearest end");
    if (r.replaced)
        notes.push_back(std::to_string(r.replaced) +
                        (r.replaced == 1 ? " character" : " characters") +
                        " of the names are unpaired UTF-16 surrogates: shown as U+FFFD");
    if (r.groups > 1)
        notes.push_back("the file's " + std::to_string(r.groups) +
                        " groups are read one after another as one palette");
    if (r.unknown_blocks)
        notes.push_back(std::to_string(r.unknown_blocks) +
                        (r.unknown_blocks == 1 ? " block" : " blocks") +
                        " of a type other than colour or group skipped");
}

void put_name(bytes_out& body, std::string_view name) {
    std::u16string units = utf8_to_utf16(name, name_units_limit);
    put_be16(body, uint16_t(units.size() + 1));
    put_utf16be(body, units);
    put_be16(body, 0);
}

void put_block(bytes_out& out, uint16_t type, const bytes_out& body) {
    put_be16(out, type);
    put_be32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

} // namespace

bool read_ase(bytes_in in, palette& out, std::string& error) {
    if (in.size() < 4 || std::memcmp(in.data(), "ASEF", 4) != 0) {
        error = "not an Adobe swatch exchange file: no 'ASEF' signature";
        return false;
    }
    if (in.size() < header_bytes) {
        error = "the ASE file ends inside its header";
        return false;
    }
    uint16_t major = read_be16(in, 4), minor = read_be16(in, 6);
    if (major != 1 || minor != 0) {
        error = "the ASE file's version is " + std::to_string(major) + "." + std::to_string(minor) +
                ", not 1.0";
        return false;
    }
    uint32_t blocks = read_be32(in, 8);
    reading r;
    r.p.bits = 8;
    size_t at = header_bytes;
    // Each block takes at least its header's bytes, so a count that lies ends at the file's end.
    for (uint32_t i = 0; i < blocks; ++i) {
        std::string block = "block " + std::to_string(i + 1);
        if (in.size() - at < block_header_bytes) {
            error = at == in.size() ? "the file says " + std::to_string(blocks) +
                                          " blocks but ends after " + std::to_string(i)
                                    : "the file ends inside " + block + "'s header";
            return false;
        }
        uint16_t type = read_be16(in, at);
        uint32_t length = read_be32(in, at + 2);
        at += block_header_bytes;
        if (length > in.size() - at) {
            error = block + "'s length (" + std::to_string(length) + ") reaches beyond the file";
            return false;
        }
        bytes_in body = in.subspan(at, length);
        at += length;
        if (type == colour_entry) {
            if (!read_entry(body, r, error))
                return false;
        } else if (type == group_start) {
            if (!read_group(body, r, error))
                return false;
        } else if (type != group_end) {
            ++r.unknown_blocks;
        }
    }
    if (at != in.size()) {
        error = size_text(in.size() - at) + " follow the " + std::to_string(blocks) +
                " blocks the file says it holds";
        return false;
    }
    if (r.p.found == 0) {
        error = "the ASE file holds no colours";
        return false;
    }
    if (r.groups == 1)
        r.p.name = r.first_group;
    add_notes(r);
    out = std::move(r.p);
    return true;
}

bytes_out write_ase(const palette& p) {
    bool grouped = !p.name.empty();
    bytes_out out = {'A', 'S', 'E', 'F'};
    put_be16(out, 1);
    put_be16(out, 0);
    put_be32(out, uint32_t(p.colours.size() + (grouped ? 2 : 0)));
    bytes_out body;
    if (grouped) {
        put_name(body, p.name);
        put_block(out, group_start, body);
    }
    for (size_t i = 0; i < p.colours.size(); ++i) {
        const colour& c = p.colours[i];
        bool named = i < p.names.size() && !p.names[i].empty();
        body.clear();
        put_name(body, named ? p.names[i] : "Colour " + std::to_string(i));
        body.insert(body.end(), {'R', 'G', 'B', ' '});
        for (uint8_t v : {c.r, c.g, c.b})
            put_float(body, float(v) / 255.0f);
        put_be16(body, normal_colour);
        put_block(out, colour_entry, body);
    }
    if (grouped)
        put_block(out, group_end, {});
    return out;
}

} // namespace formats
