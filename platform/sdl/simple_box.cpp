#include "platform/sdl/simple_box.h"
#include "platform/posix_signals.h"

#include <atomic>
#include <csignal>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

namespace sdl {
namespace {

// Shared with the box's child, so that a signal and a fork cannot miss each other: the parent
// marks `ending` and then reads `child`; the child writes `child` and then reads `ending`.
struct box_state {
    std::atomic<pid_t> child;
    std::atomic<int> ending;
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

box_state* shared = nullptr; // mapped once, shared with every child forked while a box is up
volatile sig_atomic_t box_up = 0;
volatile sig_atomic_t ended_by = 0;
pid_t owner = 0;
const int box_signals[2] = {SIGINT, SIGTERM};
struct sigaction saved[2];
bool watched[2];

void on_signal(int sig) {
    ended_by = sig;
    shared->ending.store(1);
    pid_t child = shared->child.load();
    if (child > 0)
        kill(child, SIGKILL); // SDL's parent then reaps it and returns
}

void in_forked_child() {
    if (!box_up)
        return;
    // The box's own process takes SIGINT and SIGTERM as any process does, not as its owner.
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    for (int i = 0; i < 2; ++i)
        if (watched[i])
            sigaction(box_signals[i], &plain, nullptr);
    // Whatever ends the owner, SIGKILL included, ends its box too.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    shared->child.store(getpid());
    if (getppid() != owner || shared->ending.load())
        _exit(1);
}

bool prepare_box() {
    if (!shared) {
        void* page = mmap(nullptr, sizeof(box_state), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED || pthread_atfork(nullptr, nullptr, in_forked_child) != 0)
            return false;
        shared = new (page) box_state{};
        owner = getpid();
    }
    shared->child.store(0);
    shared->ending.store(0);
    ended_by = 0;
    for (int i = 0; i < 2; ++i)
        watched[i] = layer::CatchUnlessIgnored<on_signal>(box_signals[i], &saved[i]);
    box_up = 1;
    return true;
}

void finish_box() {
    box_up = 0;
    for (int i = 0; i < 2; ++i)
        if (watched[i])
            layer::RestoreSignal(box_signals[i], saved[i]);
}

Uint32 sdl_flags(box_icon icon) {
    switch (icon) {
    case box_icon::warning:
        return SDL_MESSAGEBOX_WARNING;
    case box_icon::error:
        return SDL_MESSAGEBOX_ERROR;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

} // namespace

box_end ShowSimpleBox(box_icon icon, const char* caption, const char* text) {
    if (!prepare_box())
        return box_end::not_shown;
    // Blocks until answered, or until a signal has ended the box.
    int shown = SDL_ShowSimpleMessageBox(sdl_flags(icon), caption, text, nullptr);
    finish_box();
    if (ended_by) {
        // SDL's X11 box reaps its child itself; reaped here in case a box of another kind did not.
        if (pid_t child = shared->child.load(); child > 0)
            waitpid(child, nullptr, 0);
        return box_end::ended_by_signal;
    }
    return shown == 0 ? box_end::answered : box_end::not_shown;
}

} // namespace sdl
