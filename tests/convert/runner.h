// Runs build/quarnel-convert as a user would, in a folder of its own, and looks at what it left.
#pragma once

#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace runner {

struct result {
    int status = -1; // the exit status, or -1 when the tool did not exit normally
    std::string out, err;
};

// Runs program (the converter unless given) with these arguments in folder; standard input is
// /dev/null, standard output and error are captured.
result run(const std::vector<std::string>& args, const std::string& folder,
           const std::string& program = QUARNEL_CONVERT);

void write_file(const std::string& path, const std::string& bytes);

} // namespace runner
