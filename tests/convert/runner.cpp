/*
 * Runs a program with the given arguments inside a folder and waits for it, with standard input
 * from /dev/null and standard output and error sent to files in a scratch folder, then reads both
 * files back into the result and removes the scratch folder. write_file puts bytes into a file
 * unchanged.
 */
#include "runner.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace runner {

// The program becomes argv[0] and is also the path posix_spawn runs, with no PATH search, so it
// must be a full or relative path.
result run(const std::vector<std::string>& args, const std::string& folder,
           const std::string& program) {
    result r;
    std::string capture = MakeScratchDir();
    std::string out_path = capture + "/out", err_path = capture + "/err";
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, so a tool that reads it gets end of file at once rather than
    // waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The tool runs in the folder, so relative names land there.
    std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    std::filesystem::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Only a normal exit sets the status; a child ended by a signal, or a failed spawn, leaves
        // r.status as result starts it.
        if (WIFEXITED(status))
            r.status = WEXITSTATUS(status);
    }
    // Both captures are read even when the spawn failed, so the result then holds whatever the
    // files hold.
    r.out = ReadWhole(out_path);
    r.err = ReadWhole(err_path);
    RemoveScratchDir(capture);
    return r;
}

void write_file(const std::string& path, const std::string& bytes) {
    // Binary mode writes the bytes as given, and the temporary stream is closed at the end of the
    // statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace runner
