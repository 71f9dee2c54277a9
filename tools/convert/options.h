// quarnel-convert's command line.
#pragma once

#include <optional>
#include <string>

#include "formats/depth.h"
#include "formats/palette.h"

namespace convert {

struct options {
    std::string input;
    std::string output;                        // empty with --view
    std::optional<formats::format> from;       // else found from the content
    formats::format to = formats::format::vga; // from --to, else from the output's extension
    formats::depth_rule depth = formats::depth_rule::shift;
    std::optional<std::string> name; // --name, for a gpl output
    bool view = false;
    bool help = false;
};

extern const char* const usage;
extern const char* const help_text;

// Fills in the options; false with a one-line reason in error for a usage error. --help anywhere
// is enough (help is set).
bool parse_options(int argc, char** argv, options& out, std::string& error);

} // namespace convert
