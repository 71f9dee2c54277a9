#include "tools/convert/view.h"
#include "tools/common/write_all.h"
#include "formats/path.h"
#include "platform/posix_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace convert {
namespace {

const int forwarded_signals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t viewer_pid = 0;

// A signal that would end this tool goes to the viewer instead, which closes as its own window's
// close does; this tool then removes the file and ends with the viewer's status.
void forward_to_viewer(int signal_number) {
    if (viewer_pid > 0)
        kill(pid_t(viewer_pid), signal_number);
}

bool make_temporary(const formats::bytes_out& bytes, std::string& path, std::string& error) {
    const char* folder = std::getenv("TMPDIR");
    path = std::string(folder && *folder ? folder : "/tmp") + "/quarnel-convert-XXXXXX.pal";
    int fd = mkstemps(path.data(), 4); // private: mode 0600
    if (fd < 0) {
        error = "cannot make a temporary file for the viewer: " + std::string(std::strerror(errno));
        return false;
    }
    bool written = tools::write_all(fd, bytes.data(), bytes.size());
    int why = errno;
    if (close(fd) != 0 || !written) {
        error =
            "cannot write the temporary file for the viewer: " + std::string(std::strerror(why));
        unlink(path.c_str());
        return false;
    }
    return true;
}

std::string viewer_beside_this_tool() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    std::string path = std::string(formats::split_path({self, size_t(n)}, "/").head) + "quarnel";
    return access(path.c_str(), X_OK) == 0 ? path : "";
}

} // namespace

int view_palette(const formats::bytes_out& six_bit_file, std::string& error) {
    std::string path;
    if (!make_temporary(six_bit_file, path, error))
        return -1;
    std::string viewer = viewer_beside_this_tool();
    bool on_path = viewer.empty();
    if (on_path)
        viewer = "quarnel";

    // A signal that would end this tool is forwarded to the viewer instead, unless ignored (a run
    // under nohup): the viewer then ignores it too, and starts with the default for the others.
    // A parent may have left SIGCHLD ignored, and then the kernel reaps the viewer at once and
    // waitpid cannot tell its status: the default here, and in the viewer, whose message boxes
    // wait for children of their own.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : forwarded_signals)
        if (layer::CatchUnlessIgnored<forward_to_viewer>(s))
            sigaddset(&defaults, s);
    std::signal(SIGCHLD, SIG_DFL);
    sigaddset(&defaults, SIGCHLD);
    // Held back until the viewer's id is known, so that none is lost in between.
    sigset_t held, previous_mask;
    sigemptyset(&held);
    for (int s : forwarded_signals)
        sigaddset(&held, s);
    sigprocmask(SIG_BLOCK, &held, &previous_mask);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &previous_mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string name = "quarnel";
    char* argv[] = {name.data(), path.data(), nullptr};
    pid_t pid = 0;
    int spawned = on_path ? posix_spawnp(&pid, viewer.c_str(), nullptr, &attributes, argv, environ)
                          : posix_spawn(&pid, viewer.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned == 0)
        viewer_pid = pid;
    sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    if (spawned != 0) {
        unlink(path.c_str());
        error = "cannot start the viewer (" + viewer + (on_path ? ", looked for on the PATH" : "") +
                "): " + std::strerror(spawned);
        return -1;
    }
    int status = 0;
    pid_t waited;
    do
        waited = waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    int why = errno;
    viewer_pid = 0;
    unlink(path.c_str());
    if (waited < 0) {
        error = "cannot learn how the viewer ended: " + std::string(std::strerror(why));
        return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status); // as a shell says it
    error = "cannot tell how the viewer ended (wait status " + std::to_string(status) + ")";
    return -1;
}

} // namespace convert
