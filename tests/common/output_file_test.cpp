// The output file's folder on POSIX: only '/' separates (a backslash is part of a name), a bare
// name is in the current folder, and a missing folder is named in the message as given.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "tests/support/scratch.h"
#include "tools/common/output_file.h"

namespace {

struct OutputCase {
    const char* path;    // relative to a scratch folder that holds sub/, the current folder
    const char* written; // the file it makes there, or nullptr
    const char* error;   // the message when it makes none
};

const OutputCase cases[] = {
    {"a.pal", "a.pal", nullptr},
    {"sub/a.pal", "sub/a.pal", nullptr},
    {"sub//a.pal", "sub/a.pal", nullptr},
    {"./sub/a.pal", "sub/a.pal", nullptr},
    {"back\\slash.pal", "back\\slash.pal", nullptr},
    {"sub/back\\slash.pal", "sub/back\\slash.pal", nullptr},
    {"sub\\a.pal", "sub\\a.pal", nullptr},
    {"missing/a.pal", nullptr, "the output folder does not exist: 'missing'"},
    {"sub/missing/a.pal", nullptr, "the output folder does not exist: 'sub/missing'"},
    {"/no-such-folder-of-quarnel/a.pal", nullptr,
     "the output folder does not exist: '/no-such-folder-of-quarnel'"},
};

TEST(OutputFile, FolderAndName) {
    std::string previous = std::filesystem::current_path();
    for (const OutputCase& c : cases) {
        std::string folder = MakeScratchDir();
        mkdir((folder + "/sub").c_str(), 0755);
        std::filesystem::current_path(folder);
        std::string error;
        {
            tools::output_file out;
            bool done = out.open(c.path, error) && out.commit({1, 2, 3}, error);
            EXPECT_EQ(done, c.written != nullptr) << c.path << ": " << error;
        }
        std::filesystem::current_path(previous);
        if (c.written) {
            EXPECT_EQ(ReadWhole(folder + "/" + c.written), std::string("\1\2\3")) << c.path;
        } else {
            EXPECT_EQ(error, c.error) << c.path;
        }
        // Only the output, and no temporary file beside it.
        std::vector<std::string> top = ListDir(folder), sub = ListDir(folder + "/sub");
        std::string written = c.written ? c.written : "";
        bool in_sub = written.rfind("sub/", 0) == 0;
        EXPECT_EQ(top.size(), written.empty() || in_sub ? 1u : 2u) << c.path;
        EXPECT_EQ(sub.size(), in_sub ? 1u : 0u) << c.path;
        RemoveScratchDir(folder);
    }
}

} // namespace
