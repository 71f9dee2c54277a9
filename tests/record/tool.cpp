#include "tool.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

extern char** environ;

namespace tool {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

Result Run(const std::vector<std::string>& args, const std::string& folder) {
    Result result;
    std::string capture = MakeFolder();
    std::string out_path = capture + "/out", err_path = capture + "/err";
    std::vector<std::string> words{QUARNEL_RECORD};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The tool runs in the folder, so relative outputs land there.
    std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    std::filesystem::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status))
            result.status = WEXITSTATUS(status);
    }
    result.out = Slurp(out_path);
    result.err = Slurp(err_path);
    RemoveFolder(capture);
    return result;
}

std::string MakeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarnel-record-XXXXXX");
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

void RemoveFolder(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::vector<std::string> List(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Sample(const std::string& name) {
    return std::string(QUARNEL_SAMPLES) + "/" + name;
}

void AddOptions(std::vector<std::string>& args, const char* seconds, int brighter, int slower,
                int scale) {
    if (*seconds)
        args.insert(args.end(), {"--seconds", seconds});
    if (brighter)
        args.insert(args.end(), {"--brighter", std::to_string(brighter)});
    if (slower)
        args.insert(args.end(), {"--slower", std::to_string(slower)});
    if (scale != 1)
        args.insert(args.end(), {"--scale", std::to_string(scale)});
}

} // namespace tool
