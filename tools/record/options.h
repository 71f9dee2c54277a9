// quarnel-record's command line.
#pragma once

#include <string>

namespace record {

enum class output_kind { png, gif };

struct options {
    std::string palette;
    std::string output;
    output_kind kind = output_kind::png;
    unsigned long milliseconds = 0; // --seconds: the still's time, or the animation's length
    int brighter = 0;
    int slower = 0;
    int scale = 1;
    bool help = false;
};

extern const char* const usage;

// Fills in the options; false with a one-line reason in error for a usage error. --help alone
// is enough (help is set).
bool ParseOptions(int argc, char** argv, options& out, std::string& error);

} // namespace record
