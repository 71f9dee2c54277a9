// What the device asks of the page (page/quarnel-page.js), one call each. The page hands every
// run its own set of these through the module's `page` property.
#pragma once

#include <cstdint>

#include "platform/web/picture.h"

namespace web {

// Input the page has queued, one item per call: 0 when there is none.
constexpr int input_key = 0x10000; // | virtual-key code, | input_repeat for a repeat
constexpr int input_repeat = 0x100;
constexpr int input_activate = 0x20000; // | 1 when the page is visible and focused, | 0 when not
constexpr int input_close = 0x30000;    // the page wants the program to end
int NextInput();

// Yields to the browser until input is queued or about ms milliseconds have passed.
void WaitForInput(uint32_t ms);

// The picture's canvas: shown while the display mode is set, hidden when it is restored.
void ShowCanvas(bool shown);
// Copies the rectangles of the 640 x 480 RGBA picture onto the canvas; drawn says the program
// drew on the surface (rather than only changing colours).
void DrawRects(const uint8_t* rgba, const rect* rects, int count, bool drawn);

// A modal box with caption, text and an OK button; returns once it is dismissed.
void ShowBox(const char* text, const char* caption, unsigned icon);

void ShowPointer(bool shown);
// The program made its window, with this title: the page tells it next whether the page is
// visible and focused.
void WindowOpened(const char* title);
// Milliseconds since the page's time origin, as a double.
double Now();
// The screen's size in CSS pixels.
int ScreenWidth();
int ScreenHeight();

// The program has ended with this exit code.
void Ended(int code);

} // namespace web
