// The SDL device's internals, shared by its files and by the tests and benchmarks that drive the
// device directly. SDL types stay behind this header and platform/sdl/.
#pragma once

#include <string>

#include <SDL.h>

#include "platform/directdraw.h"

namespace sdl {

class screen; // screen.h

// Starts SDL's video once, with the hints the device relies on; false when no display can be
// had, with SDL's reason in VideoError().
bool EnsureVideo();
const std::string& VideoError();

// The DirectDraw object, without DirectDrawCreate's report on standard error.
HRESULT CreateDirectDraw(LPDIRECTDRAW* out);

// The title of the latest window the program made, which the display window shows.
void SetWindowTitle(LPCSTR title);
// The window that holds the display mode and the screen drawing into it, or NULL while no mode
// is set.
SDL_Window* DisplayWindow();
screen* DisplayScreen();
// Presents the primary surface again, all of it (the window was exposed or resized).
void RedrawDisplay();

// ShowCursor's display count: changes it by delta and returns it; the cursor shows while it is
// 0 or more. ApplyCursor hands the count to SDL again (SDL's cursor state is per video start).
int ChangeCursorCount(int delta);
void ApplyCursor();

// The window's X connection: descriptor -1 where the window is not on X11 (or Xlib is not
// there to ask).
struct x_connection {
    int descriptor = -1;
    void* display = nullptr; // Xlib's Display
};
x_connection WindowConnection(SDL_Window* window);
// True when Xlib already holds events of the connection, read while it waited for a reply.
bool InputQueued(const x_connection& connection);
// Waits up to wait_ms until the connection has events to take in or a signal came; true then.
bool InputReady(const x_connection& connection, int wait_ms);
// Makes SIGINT and SIGTERM end InputReady's wait at once; call after SDL's video started.
void WatchSignals();

// The virtual-key code of an SDL key with the modifiers held (SDL_Keymod); 0xFF for keys the
// layer has no code for. The keypad's digits and point are navigation keys unless NumLock is on.
UINT VirtualKey(SDL_Keycode key, Uint16 modifiers);

} // namespace sdl
