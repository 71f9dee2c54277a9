// The SDL device's internals, shared by its files and by the tests and benchmarks that drive the
// device directly. SDL types stay behind this header and platform/sdl/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/directdraw.h"

namespace sdl {

struct present_report; // screen.h

// Starts SDL's video once, with the hints the device relies on; false when no display can be
// had, with SDL's reason in VideoError().
bool EnsureVideo();
const std::string& VideoError();

// The DirectDraw object, without DirectDrawCreate's report on standard error.
HRESULT CreateDirectDraw(LPDIRECTDRAW* out);
// DirectDraw objects (the object, surfaces, palettes) alive now; leaks show here.
int LiveObjects();

// The title of the latest window the program made, which the display window shows.
void SetWindowTitle(LPCSTR title);
// The window that holds the display mode, or NULL while no mode is set.
SDL_Window* DisplayWindow();
// Presents the primary surface again, all of it (the window was exposed or resized).
void RedrawDisplay();
// What the display's last present did, for the tests and benchmarks; NULL while no mode is set.
const present_report* LastPresent();
// Reads the whole display window back as ARGB8888 pixels; false while no mode is set.
bool ReadDisplay(std::vector<uint32_t>& argb, int& width, int& height);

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
