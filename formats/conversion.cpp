/*
 * Writes a palette in another format and lists, one line each, what the trip loses or fills.
 * convert_palette notes dropped input colours, takes the colours to the target's depth through
 * to_six or to_eight as the format's bits decide, fills vga and raw outputs, picks the name and
 * hands the result to write_palette.
 */
#include "formats/conversion.h"

#include "formats/formats.h"

namespace formats {
namespace {

// Lists at most 8 indexes, then ", ...": {3, 70} gives "3, 70", and ten indexes give the first
// eight followed by ", ...".
std::string index_list(const std::vector<size_t>& indexes) {
    constexpr size_t shown = 8;
    std::string text;
    for (size_t i = 0; i < indexes.size() && i < shown; ++i)
        text += (i ? ", " : "") + std::to_string(indexes[i]);
    if (indexes.size() > shown)
        text += ", ...";
    return text;
}

std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string loss_text(const loss& lost) {
    std::string text = plural(lost.count, "colour becomes", "colours become") +
                       " the same as another in 6 bits (entries ";
    for (size_t i = 0; i < lost.pairs.size(); ++i)
        text += (i ? ", " : "") + std::to_string(lost.pairs[i].first) + " and " +
                std::to_string(lost.pairs[i].second);
    // The count can exceed the pairs listed; the ", ..." then marks merges left unnamed.
    return text + (lost.count > lost.pairs.size() ? ", ...)" : ")");
}

} // namespace

conversion convert_palette(const palette& in, format to, depth_rule rule, const std::string& name) {
    conversion result;
    // found counts the colours the file held, which may be more than the palette kept.
    if (in.found > in.colours.size())
        result.losses.push_back("the input holds " + std::to_string(in.found) +
                                " colours: only the first " + std::to_string(in.colours.size()) +
                                " are kept");
    palette out;
    if (format_bits(to) == 6) {
        loss lost;
        out = to_six(in, rule, lost);
        if (lost.count)
            result.losses.push_back(loss_text(lost));
        // Measured on the input, so the listed entries are the input's indexes.
        std::vector<size_t> high = above_six_bits(in);
        if (!high.empty())
            result.losses.push_back(plural(high.size(), "entry has", "entries have") +
                                    " a component above 63 (" + index_list(high) +
                                    "): the viewer shows such an entry black; written as it is");
    } else {
        std::vector<size_t> high;
        out = to_eight(in, rule, high);
        if (!high.empty())
            result.losses.push_back(plural(high.size(), "entry has", "entries have") +
                                    " a component above 63 (" + index_list(high) +
                                    "): written black, as the viewer shows it");
    }
    if (to == format::vga || to == format::raw) {
        // Taken before fill_to_256, which is given out to change, so the note counts the colours
        // the conversion produced.
        size_t kept = out.colours.size();
        if (fill_to_256(out))
            result.losses.push_back("the input holds " + plural(kept, "colour", "colours") +
                                    ": entries " + std::to_string(kept) + " to 255 are black");
    }
    // An empty name keeps the input's.
    out.name = name.empty() ? in.name : name;
    result.bytes = write_palette(to, out);
    return result;
}

} // namespace formats
