// MessageBoxA over SDL's message box, with the two things SDL's X11 box does not see to itself.
//
// The display is held across the box: SDL shows the box in a forked child with an X connection of
// its own. If that were the display's last client, closing it would make an X server that resets
// when idle (a bare Xvfb, an X session run for one program) reset, and the viewer's own connection,
// opened right after, can land in the reset and be refused. So the video starts first.
//
// A box never outlives the viewer (simple_box.h): SIGINT and SIGTERM end the box and then the
// viewer with status 0, as they do once the viewer runs.
#include <cstdio>
#include <cstdlib>

#include "platform/device.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/simple_box.h"

int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    const char* text = lpText ? lpText : "";
    const char* caption = lpCaption ? lpCaption : "";
    sdl::box_icon icon = sdl::box_icon::information;
    if ((uType & 0xF0u) == MB_ICONWARNING)
        icon = sdl::box_icon::warning;
    else if ((uType & 0xF0u) == MB_ICONERROR)
        icon = sdl::box_icon::error;
    // Without a display the user still gets the words, on the terminal.
    if (!sdl::EnsureVideo()) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return IDOK;
    }
    sdl::box_end end = sdl::ShowSimpleBox(icon, caption, text);
    // Only boxes before the program's window can come here: nothing on screen to give back.
    if (end == sdl::box_end::ended_by_signal)
        std::exit(0);
    if (end == sdl::box_end::not_shown)
        std::fprintf(stderr, "%s: %s\n", caption, text);
    return IDOK;
}
