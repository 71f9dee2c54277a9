#include "tool.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace tool {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

Started Start(const std::vector<std::string>& args, const std::string& folder,
              const Conditions& conditions) {
    Started run;
    run.capture = MakeFolder();
    std::string out_path = run.capture + "/out", err_path = run.capture + "/err";
    std::vector<std::string> words{QUARNEL_RECORD};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    run.pid = fork();
    if (run.pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()))
            _exit(126);
        for (int s : {SIGHUP, SIGINT, SIGTERM, SIGXFSZ})
            signal(s, SIG_DFL);
        for (int s : conditions.ignored)
            signal(s, SIG_IGN);
        if (conditions.file_size_limit >= 0) {
            rlimit limit{rlim_t(conditions.file_size_limit), rlim_t(conditions.file_size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    return run;
}

Result Wait(Started& run, int* signal) {
    Result result;
    if (run.pid > 0) {
        int status = 0;
        waitpid(run.pid, &status, 0);
        if (WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        if (signal)
            *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        run.pid = -1;
    }
    result.out = Slurp(run.capture + "/out");
    result.err = Slurp(run.capture + "/err");
    RemoveFolder(run.capture);
    return result;
}

Result Run(const std::vector<std::string>& args, const std::string& folder) {
    Started run = Start(args, folder);
    return Wait(run);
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
