// quarnel-convert: palettes between the formats people have and the viewer's 6-bit file, and
// --view, which shows a palette of any of them in the viewer.
#include <cstdio>
#include <string>

#include "tools/common/output_file.h"
#include "tools/common/report.h"
#include "tools/convert/conversion.h"
#include "tools/convert/failure_box.h"
#include "tools/convert/formats.h"
#include "tools/convert/input.h"
#include "tools/convert/options.h"
#include "tools/convert/view.h"

namespace {

std::string base_name(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Reads and converts the input; false with the reason in error.
bool convert_input(const convert::options& o, convert::reading& read, convert::conversion& result,
                   std::string& error) {
    convert::bytes_out bytes;
    bool cut = false;
    if (!convert::read_input(o.input, bytes, cut, error))
        return false;
    bool read_ok = convert::read_any(bytes, o.from, read, error);
    // Only a PNG's or GIF's palette may be read from the start of a larger file: it comes before
    // the image data. Every other format must fit whole.
    bool chunked = read.from == convert::format::png || read.from == convert::format::gif;
    if (cut && (!read_ok || !chunked)) {
        error = "'" + o.input + "' is larger than a palette file can be (more than " +
                std::to_string(convert::input_limit >> 20) + " MB)";
        return false;
    }
    if (!read_ok) {
        error = "cannot read '" + o.input + "': " + error;
        return false;
    }
    std::string name = o.name ? *o.name : read.p.name.empty() ? base_name(o.input) : "";
    result = convert::convert_palette(read.p, o.to, o.depth, name);
    return true;
}

int say_losses(const convert::reading& read, const convert::conversion& result) {
    if (!read.note.empty())
        tools::warn(read.note);
    for (const std::string& line : result.losses)
        tools::warn(line);
    return result.losses.empty() ? tools::status_done : tools::status_warned;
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
    convert::reading read;
    convert::conversion result;
    if (!convert_input(o, read, result, error))
        return o.view ? convert::view_failure(error) : tools::failure(error);
    if (o.view) {
        say_losses(read, result);
        int status = convert::view_palette(result.bytes, error);
        return status < 0 ? convert::view_failure(error) : status;
    }
    tools::output_file out;
    if (!out.open(o.output, error) || !out.commit(result.bytes, error))
        return tools::failure(error);
    return say_losses(read, result);
}
