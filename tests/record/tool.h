// Runs build/quarnel-record as a user would and looks at what it left in a folder.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/scratch.h"

#include <gtest/gtest.h>

namespace tool {

struct Result {
    int status = -1; // the exit status, or -1 when the tool did not exit normally
    std::string out, err;
};

// What the tool starts with beyond its arguments: the signals a shell or nohup left ignored, and
// a file size limit (ulimit -f). Every other signal the tests send starts at its default, however
// the tests themselves were started.
struct Conditions {
    std::vector<int> ignored;
    long file_size_limit = -1; // in bytes; -1 for none
};

// A run under way, its standard output and error going to a capture folder of its own.
struct Started {
    pid_t pid = -1;
    std::string capture;
};

// Starts the tool with these arguments in folder.
Started Start(const std::vector<std::string>& args, const std::string& folder,
              const Conditions& conditions = {});
// Waits for the run to end. status is -1 when it ended by a signal, which goes into signal.
Result Wait(Started& run, int* signal = nullptr);
// Runs the tool with these arguments in folder, capturing standard output and error elsewhere.
Result Run(const std::vector<std::string>& args, const std::string& folder);

// A sample palette of the repository, by file name.
std::string Sample(const std::string& name);

// Appends the options that differ from the defaults: seconds "" and the counts 0, 0 and 1.
void AddOptions(std::vector<std::string>& args, const char* seconds, int brighter, int slower,
                int scale);

// A table of cases, each run in a fresh folder of its own that goes with everything in it.
template <typename Case> class InFolder : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override { folder = MakeScratchDir(); }
    void TearDown() override { RemoveScratchDir(folder); }
    std::string folder;
};

} // namespace tool
