// The page's functions, through the module's `page` property (an object the page makes for each
// run, quarnel-page.js).
#include "platform/web/browser.h"

#include <emscripten.h>

namespace {

// Returns one queued item encoded as in browser.h, or 0 when the page has nothing left.
EM_JS(int, page_next_input, (), { return Module.page.nextInput(); });

// The wait and the box suspend the program (Asyncify) until the page's promise settles.
EM_ASYNC_JS(void, page_wait, (uint32_t ms), { await Module.page.wait(ms); });
// The strings stay pointers into the module's memory until the page decodes them. The program is
// suspended until the box's promise settles.
EM_ASYNC_JS(void, page_box, (const char* text, const char* caption, unsigned icon),
            { await Module.page.box(UTF8ToString(text), UTF8ToString(caption), icon); });

EM_JS(void, page_show_canvas, (int shown), { Module.page.showCanvas(!!shown); });
// The page gets the whole heap with the picture's offset, not a copy. rects >> 2 turns the
// rectangles' byte address into a HEAP32 index. For example, rects at byte 4096 with count 2 takes
// HEAP32[1024, 1032), four int32s per rectangle.
EM_JS(void, page_draw, (const uint8_t* rgba, const int32_t* rects, int count, int drawn), {
    Module.page.draw(HEAPU8, rgba, HEAP32.subarray(rects >> 2, (rects >> 2) + 4 * count), !!drawn);
});
EM_JS(void, page_pointer, (int shown), { Module.page.showPointer(!!shown); });
EM_JS(void, page_window_opened, (const char* title),
      { Module.page.windowOpened(UTF8ToString(title)); });
EM_JS(double, page_now, (), { return performance.now(); });
// The | 0 makes the page's screen size a 32-bit integer.
EM_JS(int, page_screen_width, (), { return screen.width | 0; });
EM_JS(int, page_screen_height, (), { return screen.height | 0; });
EM_JS(void, page_ended, (int code), { Module.page.ended(code); });

} // namespace

namespace web {

int NextInput() {
    return page_next_input();
}

void WaitForInput(uint32_t ms) {
    page_wait(ms);
}

void ShowCanvas(bool shown) {
    page_show_canvas(shown ? 1 : 0);
}

void DrawRects(const uint8_t* rgba, const rect* rects, int count, bool drawn) {
    // page_draw reads each rect as four consecutive int32s, so the cast holds only while rect has
    // exactly that size.
    static_assert(sizeof(rect) == 4 * sizeof(int32_t));
    page_draw(rgba, reinterpret_cast<const int32_t*>(rects), count, drawn ? 1 : 0);
}

void ShowBox(const char* text, const char* caption, unsigned icon) {
    page_box(text, caption, icon);
}

void ShowPointer(bool shown) {
    page_pointer(shown ? 1 : 0);
}

void WindowOpened(const char* title) {
    page_window_opened(title);
}

double Now() {
    return page_now();
}

int ScreenWidth() {
    return page_screen_width();
}

int ScreenHeight() {
    return page_screen_height();
}

void Ended(int code) {
    page_ended(code);
}

} // namespace web
