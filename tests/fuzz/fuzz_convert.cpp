// libFuzzer target over every palette reader: one input is a file, given to each reader and to the
// format detection. What must hold whatever the file: a reader keeps at most 256 colours at its
// format's depth and counts at least those; a palette read is written by every writer and read
// back as the same colours; a conversion to the viewer's file is always 768 bytes. Any breach
// traps. The readers run under the address and undefined-behaviour sanitizers here.
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "formats/conversion.h"
#include "formats/decision.h"
#include "formats/formats.h"

namespace {

using formats::format;

// Every format the library knows, from its table, so a new reader is fuzzed without being listed.
const std::vector<format> all_formats = [] {
    std::vector<format> out;
    for (size_t i = 0; i < formats::format_count; ++i)
        out.push_back(format(i));
    return out;
}();

void check(bool ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "fuzz invariant broken: %s\n", what);
        __builtin_trap();
    }
}

// Every writable format takes the palette at its depth; reading the bytes gives the colours back
// (the 256-entry tables filled with black).
void check_round_trips(const formats::palette& p) {
    for (format to : all_formats) {
        if (!formats::writable(to))
            continue;
        for (formats::depth_rule rule : {formats::depth_rule::shift, formats::depth_rule::scale}) {
            formats::conversion c = formats::convert_palette(p, to, rule, "fuzz");
            if (to == format::vga || to == format::raw)
                check(c.bytes.size() == 768, "a table is 768 bytes");
            formats::palette back;
            std::string error;
            check(formats::read_palette(to, c.bytes, back, error), "a written palette reads back");
            check(back.bits == formats::format_bits(to), "read back at the format's depth");
            size_t kept = p.colours.size();
            check(back.colours.size() == (to == format::vga || to == format::raw ? 256 : kept),
                  "read back with its count");
            if (formats::format_bits(to) == p.bits) {
                for (size_t i = 0; i < kept; ++i)
                    check(back.colours[i] == p.colours[i] ||
                              (p.bits == 6 && !(p.colours[i].r < 64 && p.colours[i].g < 64 &&
                                                p.colours[i].b < 64)),
                          "the same colours back");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    formats::bytes_in in(data, size);
    std::string note;
    std::optional<format> found = formats::detect_format(in, "", note);
    for (format f : all_formats) {
        formats::palette p;
        std::string error;
        if (!formats::read_palette(f, in, p, error)) {
            check(!error.empty(), "a refusal says why");
            continue;
        }
        check(!p.colours.empty() && p.colours.size() <= formats::max_colours, "1 to 256 colours");
        check(p.found >= p.colours.size(), "every colour counted");
        check(p.bits == formats::format_bits(f), "read at the format's depth");
        check_round_trips(p);
    }
    // The strip rule on the same bytes taken as pixels: a width from the first two bytes, the rest
    // RGBA rows (the platforms' decoders hand the rule no more than this).
    if (size >= 2) {
        formats::rgba_image image;
        image.width = uint32_t(data[0] | data[1] << 8) % 64 + 1;
        image.height = uint32_t((size - 2) / 4 / image.width);
        image.rgba.assign(data + 2, data + 2 + size_t(image.width) * image.height * 4);
        formats::palette p;
        std::string error;
        if (formats::read_strip(image, p, error))
            check(!p.colours.empty() && p.colours.size() <= formats::max_colours &&
                      p.found >= p.colours.size() && p.bits == 8,
                  "a strip keeps 1 to 256 colours at 8 bits");
        else
            check(!error.empty(), "a refused strip says why");
    }
    formats::reading r;
    std::string reason;
    formats::refusal why;
    if (formats::read_file({"", in, false, nullptr}, std::nullopt, r, reason, why))
        check(found.has_value() && r.from == *found, "read as the format detected");
    else
        check(!reason.empty() && why != formats::refusal::none, "a refusal says why");
    // What the viewer gets, whatever the name: the file as it is, or a whole 6-bit file.
    for (const char* name : {"", "x.act", "x.pal", "x.ase"}) {
        formats::viewer_file v = formats::decide_for_viewer(
            {name, in, false, nullptr}, std::nullopt, formats::depth_rule::shift);
        if (v.refused)
            check(!v.reason.empty() && v.bytes.empty(), "a refusal says why and gives nothing");
        else if (v.converted)
            check(v.bytes.size() == 768 && !v.done.empty(), "a conversion is a whole 6-bit file");
        else
            check(v.bytes.size() == size && std::equal(v.bytes.begin(), v.bytes.end(), data),
                  "the file as it is");
    }
    return 0;
}
