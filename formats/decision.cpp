/*
 * Decides what the viewer gets for a file. read_file finds the format, from the caller or by
 * detection, reads the palette and names why it failed as a refusal kind. decide_for_viewer then
 * refuses the file, hands an unknown format's bytes on as they are, passes a vga file through with
 * notes, or converts any other palette to vga and adds what the conversion lost.
 */
#include "formats/decision.h"

#include "formats/bytes.h"
#include "formats/conversion.h"
#include "formats/formats.h"

namespace formats {
namespace {

// Only a PNG's or GIF's table may be read from the start of a larger file: it comes before the
// image data. Every other format must fit whole.
bool read_from_start(format f) {
    return f == format::png || f == format::gif;
}

// Lists at most 8 indexes, with ", ..." when more follow.
std::string entries_text(const std::vector<size_t>& indexes) {
    constexpr size_t shown = 8;
    std::string text;
    for (size_t i = 0; i < indexes.size() && i < shown; ++i)
        text += (i ? ", " : "") + std::to_string(indexes[i]);
    return text + (indexes.size() > shown ? ", ..." : "");
}

// input_limit >> 20 is whole megabytes, rounded down: a limit of 8 << 20 bytes reads "more than 8
// MB".
std::string too_large_text() {
    return "larger than a palette file can be (more than " + std::to_string(input_limit >> 20) +
           " MB)";
}

} // namespace

bool read_file(const file_in& file, std::optional<format> from, reading& out, std::string& reason,
               refusal& why) {
    // Reset first, so a refused file leaves no reading or refusal from an earlier call.
    out = reading{};
    why = refusal::none;
    std::string note;
    std::optional<format> found = from ? from : detect_format(file.bytes, file.name, note);
    if (!found) {
        // A cut file with no format is refused as too large rather than unknown.
        why = file.cut ? refusal::too_large : refusal::unknown;
        reason = file.cut             ? too_large_text()
                 : file.bytes.empty() ? "the file is empty"
                                      : "not a palette format this tool knows; give --from FORMAT";
        return false;
    }
    out.from = *found;
    out.guess = note;
    std::string error;
    // Static, so the reference handed to read_palette outlives the call when the file brings no
    // decoder.
    static const image_decoder no_decoder;
    bool read =
        read_palette(out.from, file.bytes, out.p, error, file.decode ? *file.decode : no_decoder);
    // A cut file stands only when its palette read and its format is png or gif; a failed read of
    // a cut file is reported as too large, not as its own error.
    if (file.cut && (!read || !read_from_start(out.from))) {
        why = refusal::too_large;
        reason = too_large_text();
        return false;
    }
    if (!read) {
        why = refusal::unreadable;
        // A format the caller gave reads "not a X palette", a detected one "not a good X palette".
        reason = std::string("not a ") + (from ? "" : "good ") + format_name(out.from) +
                 " palette: " + error;
        return false;
    }
    return true;
}

viewer_file decide_for_viewer(const file_in& file, std::optional<format> from, depth_rule rule) {
    viewer_file result;
    reading read;
    refusal why;
    std::string reason;
    if (!read_file(file, from, read, reason, why)) {
        if (why != refusal::unknown) {
            result.refused = true;
            result.why = why;
            // Only an unreadable file carries the format it was tried as.
            if (why == refusal::unreadable)
                result.from = read.from;
            result.reason = reason;
            return result;
        }
        // The viewer has its own rule for any file: its first 768 bytes, black where it ends.
        result.bytes.assign(file.bytes.begin(), file.bytes.end());
        result.notes.push_back(file.bytes.empty()
                                   ? "the file is empty: the viewer shows its entries black"
                                   : "not a palette format this tool knows: the viewer reads the "
                                     "file's first 768 bytes as they are");
        return result;
    }
    result.from = read.from;
    if (!read.guess.empty())
        result.notes.push_back(read.guess);
    result.notes.insert(result.notes.end(), read.p.notes.begin(), read.p.notes.end());
    // A vga file goes to the viewer byte for byte; its entries above 63 are only noted, not
    // changed.
    if (read.from == format::vga) {
        result.bytes.assign(file.bytes.begin(), file.bytes.end());
        std::vector<size_t> high = above_six_bits(read.p);
        if (!high.empty())
            result.notes.push_back(std::to_string(high.size()) +
                                   (high.size() == 1 ? " entry has" : " entries have") +
                                   " a component above 63 (" + entries_text(high) +
                                   "): the viewer shows such an entry black");
        return result;
    }
    // The empty name makes convert_palette keep the input's name.
    conversion done = convert_palette(read.p, format::vga, rule, "");
    result.converted = true;
    result.bytes = std::move(done.bytes);
    result.done = std::string("converted from ") + format_name(read.from) + " (" +
                  std::to_string(read.p.colours.size()) +
                  (read.p.colours.size() == 1 ? " colour" : " colours") +
                  ") to the viewer's 6-bit file";
    // The losses follow the detection note and the reader's own notes.
    result.notes.insert(result.notes.end(), done.losses.begin(), done.losses.end());
    return result;
}

} // namespace formats
