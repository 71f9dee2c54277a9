// quarnel-convert: palettes between the formats people have and the viewer's 6-bit file, and
// --view, which shows a palette of any of them in the viewer.
#include <cstdio>
#include <string>

#include "tools/common/output_file.h"
#include "tools/common/report.h"
#include "formats/conversion.h"
#include "formats/decision.h"
#include "tools/convert/failure_box.h"
#include "formats/formats.h"
#include "formats/path.h"
#include "tools/convert/input.h"
#include "tools/convert/options.h"
#include "tools/convert/png_pixels.h"
#include "tools/convert/view.h"

namespace {

// The message for a file the formats refused.
std::string refused(const std::string& path, formats::refusal why, const std::string& reason) {
    return why == formats::refusal::too_large ? "'" + path + "' is " + reason
                                              : "cannot read '" + path + "': " + reason;
}

// Says each note; the status says whether anything was lost on the way.
int say_notes(const std::string& guess, const std::vector<std::string>& notes) {
    if (!guess.empty())
        tools::warn(guess);
    for (const std::string& line : notes)
        tools::warn(line);
    return notes.empty() ? tools::status_done : tools::status_warned;
}

// The input converted to the output's format; false with the message in error.
bool convert_input(const convert::options& o, const formats::file_in& file,
                   formats::conversion& result, formats::reading& read,
                   std::vector<std::string>& notes, std::string& error) {
    formats::refusal why;
    if (!formats::read_file(file, o.from, read, error, why)) {
        error = refused(o.input, why, error);
        return false;
    }
    std::string name = o.name                ? *o.name
                       : read.p.name.empty() ? std::string(formats::base_name(o.input))
                                             : "";
    result = formats::convert_palette(read.p, o.to, o.depth, name);
    notes = read.p.notes;
    notes.insert(notes.end(), result.losses.begin(), result.losses.end());
    return true;
}

// --view: the viewer given what the formats decide for the file.
int view_input(const convert::options& o, const formats::file_in& file) {
    formats::viewer_file decided = formats::decide_for_viewer(file, o.from, o.depth);
    if (decided.refused)
        return convert::view_failure(refused(o.input, decided.why, decided.reason));
    say_notes("", decided.notes);
    std::string error;
    int status = convert::view_palette(decided.bytes, error);
    return status < 0 ? convert::view_failure(error) : status;
}

} // namespace

int main(int argc, char** argv) {
    tools::set_tool_name("quarnel-convert");
    convert::options o;
    std::string error;
    if (!convert::parse_options(argc, argv, o, error))
        return tools::usage_error(error, convert::usage);
    if (o.help) {
        std::fputs(convert::usage, stdout);
        std::fputs("\n", stdout);
        std::fputs(convert::help_text, stdout);
        return tools::status_done;
    }
    formats::bytes_out bytes;
    bool cut = false;
    if (!convert::read_input(o.input, bytes, cut, error))
        return o.view ? convert::view_failure(error) : tools::failure(error);
    formats::file_in file{o.input, bytes, cut, convert::png_decoder()};
    if (o.view)
        return view_input(o, file);
    formats::conversion result;
    formats::reading read;
    std::vector<std::string> notes;
    if (!convert_input(o, file, result, read, notes, error))
        return tools::failure(error);
    tools::output_file out;
    if (!out.open(o.output, error) || !out.commit(result.bytes, error))
        return tools::failure(error);
    return say_notes(read.guess, notes);
}
