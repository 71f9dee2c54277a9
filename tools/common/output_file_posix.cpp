#include "tools/common/output_file.h"
#include "tools/common/write_all.h"
#include "formats/path.h"
#include "platform/posix_signals.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {
namespace {

// The temporary file's name for the signal handler, which may only make async-signal-safe calls.
char pending_path[4096];

void remove_and_die(int signal_number) {
    if (pending_path[0])
        unlink(pending_path);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Any other way out (exit from deep inside the run) takes the temporary file with it too.
void remove_at_exit() {
    if (pending_path[0])
        unlink(pending_path);
}

// The folder a path names its file in, for stat and the messages: "." for a bare name.
void folder_and_name(const std::string& path, std::string& folder, std::string& name) {
    // A POSIX file name may hold a backslash: only '/' separates.
    formats::path_parts parts = formats::split_path(path, "/");
    name = parts.name;
    if (parts.head.empty())
        folder = ".";
    else if (parts.head.size() == 1)
        folder = "/";
    else
        folder = parts.head.substr(0, parts.head.size() - 1);
}

} // namespace

output_file::~output_file() {
    if (!committed)
        discard();
}

void output_file::discard() {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    if (pending_path[0]) {
        unlink(pending_path);
        pending_path[0] = '\0';
    }
}

bool output_file::open(const std::string& path, std::string& error) {
    std::string folder, name;
    folder_and_name(path, folder, name);
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "the output folder does not exist: '" + folder + "'";
        return false;
    }
    // The hidden name is the output's own with a suffix, shortened where that would be longer
    // than the folder takes, so every name the folder takes can be written.
    long name_max = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (name_max <= 8)
        name_max = NAME_MAX;
    if (name.size() > size_t(name_max)) {
        error = "the output name is too long: at most " + std::to_string(name_max) + " bytes in '" +
                folder + "'";
        return false;
    }
    constexpr size_t added = 8; // the leading dot and ".XXXXXX"
    std::string temporary =
        folder + "/." + name.substr(0, std::min(name.size(), size_t(name_max) - added)) + ".XXXXXX";
    if (temporary.size() >= sizeof pending_path) {
        error = "the output path is too long";
        return false;
    }
    std::memcpy(pending_path, temporary.c_str(), temporary.size() + 1);
    static bool exit_hook = std::atexit(remove_at_exit) == 0;
    (void)exit_hook;
    // A signal that ends the run takes the temporary file with it.
    layer::CatchUnlessIgnored<remove_and_die>(SIGINT);
    layer::CatchUnlessIgnored<remove_and_die>(SIGTERM);
    layer::CatchUnlessIgnored<remove_and_die>(SIGHUP);
    fd = mkstemp(pending_path);
    if (fd < 0) {
        int why = errno;
        pending_path[0] = '\0';
        error = "the output folder cannot be written: '" + folder + "': " + std::strerror(why);
        return false;
    }
    // mkstemp makes the file private; the output gets the modes any new file would.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    final_path = path;
    return true;
}

bool output_file::commit(const std::vector<uint8_t>& bytes, std::string& error) {
    if (fd < 0) {
        error = "no output file";
        return false;
    }
    if (!write_all(fd, bytes.data(), bytes.size()) || fsync(fd) != 0) {
        error = std::string("cannot write the output: ") + std::strerror(errno);
        discard();
        return false;
    }
    int closed = close(fd);
    fd = -1;
    if (closed != 0 || rename(pending_path, final_path.c_str()) != 0) {
        error = "cannot write '" + final_path + "': " + std::strerror(errno);
        discard();
        return false;
    }
    pending_path[0] = '\0';
    committed = true;
    return true;
}

} // namespace tools
