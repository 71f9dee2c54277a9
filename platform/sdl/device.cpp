// The device's side of the seam: input, cursor, screen size, tick count and DirectDrawCreate, over
// SDL (message boxes are in message_box.cpp).
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/device.h"
#include "platform/sdl/sdl_device.h"

namespace {

// Set by expose and resize events and taken at the end of a drain: one redraw for all of them,
// as each is the whole window for the display server (33 MB at 3840 x 2160).
bool redraw_due = false;

void handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN: {
        // The platform's key data: a repeat count of 1, bit 30 set when the key was already down.
        LPARAM data = event.key.repeat ? LPARAM(1) | (LPARAM(1) << 30) : LPARAM(1);
        layer::PostInput(WM_KEYDOWN, sdl::VirtualKey(event.key.keysym.sym, event.key.keysym.mod),
                         data);
        break;
    }
    case SDL_QUIT: // the window closed, SIGINT or SIGTERM: all leave through WM_CLOSE
        layer::PostInput(WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            layer::Activate(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            layer::Activate(false);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            redraw_due = true;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void sleep_ms(DWORD ms) {
    timespec pause = {time_t(ms / 1000), long(ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

uint64_t now_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

uint64_t last_pump_ns = 0;

// On X11, SDL's pump does two things for us: it reads the connection's events (which InputReady
// sees coming, in the descriptor or in Xlib's queue) and it sends SDL_QUIT for a signal (which
// wakes InputReady through its pipe). What else it does runs on a clock of its own: focus changes
// it holds back for a moment after a display mode change, the screen saver's reset every 30 s.
// A pump at least this often covers those; a pump with nothing to read only costs failed reads.
constexpr uint64_t pump_at_least_every_ns = 1000000000u;

void pump() {
    SDL_PumpEvents();
    last_pump_ns = now_ns();
}

// Handles what SDL has queued, without pumping again, and redraws once if any of it asked;
// true when there was anything.
bool drain() {
    SDL_Event event;
    bool any = false;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        handle_event(event);
        any = true;
    }
    if (redraw_due) {
        redraw_due = false;
        sdl::RedrawDisplay();
    }
    return any;
}

const sdl::x_connection& display_connection() {
    static SDL_Window* watched = nullptr;
    static sdl::x_connection connection;
    SDL_Window* window = sdl::DisplayWindow();
    if (window != watched) {
        watched = window;
        connection = sdl::WindowConnection(window);
    }
    return connection;
}

// Without an X connection to watch (Wayland, SDL's offscreen driver) SDL waits and pumps.
void pump_through_sdl(DWORD wait_ms) {
    // The layer asks at once and then again with a wait; what the first pump took in is still
    // current for the second, which goes straight to waiting.
    if (wait_ms == 0 || now_ns() - last_pump_ns > 200000u)
        pump();
    if (drain() || wait_ms == 0)
        return;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, int(wait_ms))) {
        handle_event(event);
        drain(); // and the redraw the waited event may have asked for
    }
}

// Pumps only when the X connection has something, a signal came, or SDL's own clock is due.
void pump_when_ready(const sdl::x_connection& connection, DWORD wait_ms) {
    if (drain())
        return;
    if (wait_ms == 0) {
        // Answers at once from what is already queued, without a system call: the layer asks
        // again with a wait whenever this finds nothing, and that wait looks at the descriptor.
        if (sdl::InputQueued(connection) || now_ns() >= last_pump_ns + pump_at_least_every_ns) {
            pump();
            drain();
        }
        return;
    }
    uint64_t start = now_ns();
    uint64_t deadline = start + uint64_t(wait_ms) * 1000000u;
    for (uint64_t now = start;;) {
        uint64_t pump_due = last_pump_ns + pump_at_least_every_ns;
        int wait = 0;
        if (deadline > now && pump_due > now)
            wait = int((std::min(deadline, pump_due) - now + 999999u) / 1000000u);
        if (sdl::InputReady(connection, wait) || now_ns() >= pump_due) {
            pump();
            if (drain())
                return;
        }
        now = now_ns();
        // A poll may end a little early; a remainder under half a millisecond is not worth one.
        if (now + 500000u >= deadline)
            return;
    }
}

} // namespace

bool device::PumpInput(DWORD wait_ms) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // No display yet, so no input can come: the wait is all there is to do.
        if (wait_ms > 0)
            sleep_ms(wait_ms);
        return true;
    }
    const sdl::x_connection& connection = display_connection();
    if (connection.descriptor < 0)
        pump_through_sdl(wait_ms);
    else
        pump_when_ready(connection, wait_ms);
    return true;
}

bool device::OpenWindow(HWND, DWORD, LPCSTR title) {
    sdl::SetWindowTitle(title);
    return true;
}

void device::CloseWindow(HWND) {}

DWORD WINAPI GetTickCount(void) {
    // Time since the system started, as the platform counts it: the animation's first pass
    // fires every timer only because this is large.
    // CLOCK_BOOTTIME, not CLOCK_MONOTONIC: the platform's count goes on while the machine is
    // suspended, and so must this one.
    timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    return DWORD(ms);
}

int WINAPI ShowCursor(BOOL bShow) {
    return sdl::ChangeCursorCount(bShow ? 1 : -1);
}

int WINAPI GetSystemMetrics(int nIndex) {
    if (nIndex != SM_CXSCREEN && nIndex != SM_CYSCREEN)
        return 0;
    SDL_DisplayMode desktop;
    if (!sdl::EnsureVideo() || SDL_GetDesktopDisplayMode(0, &desktop) != 0)
        return 0;
    return nIndex == SM_CXSCREEN ? desktop.w : desktop.h;
}

HRESULT WINAPI DirectDrawCreate(GUID*, LPDIRECTDRAW* lplpDD, IUnknown* pUnkOuter) {
    if (!lplpDD)
        return DDERR_INVALIDPARAMS;
    *lplpDD = NULL;
    if (pUnkOuter)
        return DDERR_INVALIDPARAMS;
    if (!sdl::EnsureVideo()) {
        std::fprintf(stderr, "quarnel: no display: %s\n", sdl::VideoError().c_str());
        return DDERR_NODIRECTDRAWHW;
    }
    return sdl::CreateDirectDraw(lplpDD);
}
