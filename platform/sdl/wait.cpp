// Waiting for input on the X connection itself, and a wake-up for signals.
//
// SDL's own wait pumps the connection several times over, each a handful of failed reads, which
// at a thousand waits a second is most of the viewer's processor time; one poll on the
// descriptor costs one system call. SDL's signal handlers only set a flag that the next pump
// turns into SDL_QUIT; a pipe written from a handler wrapped around SDL's makes the signal wake
// the poll too, so a wait of any length ends at once.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/sdl/sdl_device.h"

#if defined(QUARNEL_X11_WAIT)
#include <SDL_syswm.h>
#endif

namespace {

int signal_pipe[2] = {-1, -1};
struct sigaction sdl_action[2];
const int watched_signals[2] = {SIGINT, SIGTERM};

void on_signal(int sig) {
    int saved = errno;
    for (int i = 0; i < 2; ++i) {
        if (watched_signals[i] != sig)
            continue;
        if (sdl_action[i].sa_handler != SIG_DFL && sdl_action[i].sa_handler != SIG_IGN)
            sdl_action[i].sa_handler(sig);
        // SDL's handler puts itself back with signal(); this one goes on top of it again.
        struct sigaction ours = {};
        ours.sa_handler = on_signal;
        sigaction(sig, &ours, nullptr);
    }
    // Only now that SDL's flag is set: a wait woken before it (the signal taken on another
    // thread) would pump without SDL_QUIT and sleep on until the next pump was due.
    if (signal_pipe[1] >= 0) {
        char byte = 0;
        ssize_t written = write(signal_pipe[1], &byte, 1); // a full pipe has woken the wait already
        (void)written;
    }
    errno = saved;
}

void drain_signal_pipe() {
    char bytes[64];
    while (read(signal_pipe[0], bytes, sizeof(bytes)) > 0) {
    }
}

} // namespace

namespace sdl {

void WatchSignals() {
    if (signal_pipe[0] >= 0 || pipe2(signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    for (int i = 0; i < 2; ++i) {
        struct sigaction current = {};
        sigaction(watched_signals[i], nullptr, &current);
        // Only a handler of SDL's is wrapped: where SDL left the default, the signal ends the
        // process as it should.
        if ((current.sa_flags & SA_SIGINFO) || current.sa_handler == SIG_DFL ||
            current.sa_handler == SIG_IGN || current.sa_handler == on_signal)
            continue;
        sdl_action[i] = current;
        struct sigaction ours = {};
        ours.sa_handler = on_signal;
        sigaction(watched_signals[i], &ours, nullptr);
    }
}

x_connection WindowConnection(SDL_Window* window) {
    x_connection connection;
#if defined(QUARNEL_X11_WAIT) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        connection.display = info.info.x11.display;
        connection.descriptor = XConnectionNumber(info.info.x11.display);
    }
#else
    (void)window;
#endif
    return connection;
}

bool InputQueued(const x_connection& connection) {
#if defined(QUARNEL_X11_WAIT) && defined(SDL_VIDEO_DRIVER_X11)
    // Xlib reads whatever has arrived whenever it waits for a reply (SDL's present ends in
    // XSync): those events are in Xlib's queue, and the descriptor no longer shows them.
    return connection.display && XQLength(static_cast<Display*>(connection.display)) > 0;
#else
    (void)connection;
    return false;
#endif
}

bool InputReady(const x_connection& connection, int wait_ms) {
    if (InputQueued(connection))
        return true;
    pollfd watch[2] = {{connection.descriptor, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}};
    int ready = poll(watch, signal_pipe[0] >= 0 ? 2 : 1, wait_ms);
    if (ready < 0)
        return errno == EINTR; // a signal that came while no pipe was there: pump to see
    if (signal_pipe[0] >= 0 && (watch[1].revents & POLLIN))
        drain_signal_pipe();
    return ready > 0;
}

} // namespace sdl
