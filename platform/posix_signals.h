// Signal handling shared by the layer's POSIX code and the command-line tools (which may include
// this header; it includes nothing of theirs). Header-only, so neither side links the other.
#pragma once

#include <cerrno>
#include <csignal>

namespace layer {

// A handler that keeps errno as the interrupted code left it, whatever the handler's own calls
// (kill, write, unlink) do to it: the code it interrupted may be about to read errno.
template <void (*Handler)(int)> void KeepingErrno(int signal_number) {
    int saved = errno;
    Handler(signal_number);
    errno = saved;
}

// Installs Handler (wrapped in KeepingErrno) unless the signal is ignored: a process started
// under nohup, or as a script's background job, was asked to outlive a hang-up or Ctrl+C, and
// keeps ignoring them. True when installed; previous, when given, then holds the action to put
// back with RestoreSignal. Nothing to put back when it returns false.
template <void (*Handler)(int)>
bool CatchUnlessIgnored(int signal_number, struct sigaction* previous = nullptr) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
        return false;
    struct sigaction action {};
    action.sa_handler = KeepingErrno<Handler>;
    sigemptyset(&action.sa_mask);
    if (sigaction(signal_number, &action, nullptr) != 0)
        return false;
    if (previous)
        *previous = current;
    return true;
}

inline void RestoreSignal(int signal_number, const struct sigaction& previous) {
    sigaction(signal_number, &previous, nullptr);
}

// Ignores a signal while it lives, then puts back what was there before. Around a write: beyond a
// file size limit (ulimit -f) the write then fails with EFBIG, which the caller reports, instead
// of SIGXFSZ ending the process with its temporary file left behind.
class signal_ignored {
  public:
    explicit signal_ignored(int signal_number) : number(signal_number) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        saved = sigaction(number, &ignore, &previous) == 0;
    }
    ~signal_ignored() {
        if (saved) {
            int kept = errno; // the caller reads the failed write's errno after this
            sigaction(number, &previous, nullptr);
            errno = kept;
        }
    }
    signal_ignored(const signal_ignored&) = delete;
    signal_ignored& operator=(const signal_ignored&) = delete;

  private:
    int number;
    struct sigaction previous {};
    bool saved = false;
};

} // namespace layer
