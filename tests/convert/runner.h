// Runs build/quarnel-convert as a user would, in a folder of its own, and looks at what it left.
#pragma once

#include <string>
#include <vector>

namespace runner {

struct result {
    int status = -1; // the exit status, or -1 when the tool did not exit normally
    std::string out, err;
};

// Runs program (the converter unless given) with these arguments in folder; standard input is
// /dev/null, standard output and error are captured.
result run(const std::vector<std::string>& args, const std::string& folder,
           const std::string& program = QUARNEL_CONVERT);

std::string make_folder();
void remove_folder(const std::string& folder);
// The names in a folder, hidden ones included, sorted.
std::vector<std::string> list(const std::string& folder);

std::string slurp(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

} // namespace runner
