// MessageBoxA over SDL's message box, with the two things SDL's X11 box does not see to itself.
//
// The display is held across the box: SDL shows the box in a forked child with an X connection of
// its own. If that were the display's last client, closing it would make an X server that resets
// when idle (a bare Xvfb, an X session run for one program) reset, and the viewer's own connection,
// opened right after, can land in the reset and be refused. So the video starts first.
//
// A box never outlives the viewer: while the parent waits for the child, SIGINT and SIGTERM end
// the box and then the viewer with status 0, as they do once the viewer runs; any other death of
// the parent takes the child with it.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/device.h"
#include "platform/sdl/sdl_device.h"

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
pid_t viewer = 0;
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
    // The box's own process takes SIGINT and SIGTERM as any process does, not as the viewer.
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    for (int i = 0; i < 2; ++i)
        if (watched[i])
            sigaction(box_signals[i], &plain, nullptr);
    // Whatever ends the viewer, SIGKILL included, ends its box too.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    shared->child.store(getpid());
    if (getppid() != viewer || shared->ending.load())
        _exit(1);
}

bool prepare_box() {
    if (!shared) {
        void* page = mmap(nullptr, sizeof(box_state), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED || pthread_atfork(nullptr, nullptr, in_forked_child) != 0)
            return false;
        shared = new (page) box_state{};
        viewer = getpid();
    }
    shared->child.store(0);
    shared->ending.store(0);
    ended_by = 0;
    struct sigaction ours = {};
    ours.sa_handler = on_signal;
    sigemptyset(&ours.sa_mask);
    for (int i = 0; i < 2; ++i) {
        sigaction(box_signals[i], nullptr, &saved[i]);
        // An ignored signal stays ignored (nohup, a background job's Ctrl+C).
        watched[i] = saved[i].sa_handler != SIG_IGN;
        if (watched[i])
            sigaction(box_signals[i], &ours, nullptr);
    }
    box_up = 1;
    return true;
}

void finish_box() {
    box_up = 0;
    for (int i = 0; i < 2; ++i)
        if (watched[i])
            sigaction(box_signals[i], &saved[i], nullptr);
}

} // namespace

int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    const char* text = lpText ? lpText : "";
    const char* caption = lpCaption ? lpCaption : "";
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((uType & 0xF0u) == MB_ICONWARNING)
        flags = SDL_MESSAGEBOX_WARNING;
    else if ((uType & 0xF0u) == MB_ICONERROR)
        flags = SDL_MESSAGEBOX_ERROR;
    // Without a display the user still gets the words, on the terminal.
    if (!sdl::EnsureVideo() || !prepare_box()) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return IDOK;
    }
    // Blocks until dismissed, or until a signal has ended the box.
    int shown = SDL_ShowSimpleMessageBox(flags, caption, text, nullptr);
    finish_box();
    if (ended_by) {
        // SDL's X11 box reaps its child itself; reaped here in case a box of another kind did not.
        if (pid_t child = shared->child.load(); child > 0)
            waitpid(child, nullptr, 0);
        // Only boxes before the program's window can come here: nothing on screen to give back.
        std::exit(0);
    }
    if (shown != 0)
        std::fprintf(stderr, "%s: %s\n", caption, text);
    return IDOK;
}
