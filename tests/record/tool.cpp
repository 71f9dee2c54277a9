/*
 * Runs the built tool as a child process and collects what it printed. Start forks, sends the
 * child's standard output and error to files in a fresh scratch folder, sets its signals and
 * optional file size limit, and execs the tool inside the given folder. Wait reaps the child,
 * reads both files back and removes that scratch folder, so every Start needs a Wait. Run is
 * simply the two in turn.
 */
#include "tool.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tool {

Started Start(const std::vector<std::string>& args, const std::string& folder,
              const Conditions& conditions) {
    Started run;
    run.capture = MakeScratchDir();
    std::string out_path = run.capture + "/out", err_path = run.capture + "/err";
    std::vector<std::string> words{QUARNEL_RECORD};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must stay alive until execv, which the child
    // calls from this same frame.
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    run.pid = fork();
    if (run.pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit code 126 marks a failure before exec, and 127 a failed exec; Wait reports either
        // one as an ordinary status.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()))
            _exit(126);
        for (int s : {SIGHUP, SIGINT, SIGTERM, SIGXFSZ})
            signal(s, SIG_DFL);
        // This runs after the reset to defaults, so only the signals the case names end up
        // ignored.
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
        // When a signal killed the child, status keeps its -1.
        if (WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        if (signal)
            *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        // A pid of -1 makes any later Wait skip waitpid and only read the files.
        run.pid = -1;
    }
    result.out = ReadWhole(run.capture + "/out");
    result.err = ReadWhole(run.capture + "/err");
    RemoveScratchDir(run.capture);
    return result;
}

Result Run(const std::vector<std::string>& args, const std::string& folder) {
    Started run = Start(args, folder);
    return Wait(run);
}

std::string Sample(const std::string& name) {
    return std::string(QUARNEL_SAMPLES) + "/" + name;
}

void AddOptions(std::vector<std::string>& args, const char* seconds, int brighter, int slower,
                int scale) {
    // With the defaults (seconds "", 0, 0, 1), no options are added at all.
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
