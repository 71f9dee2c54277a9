// The device's side of the seam in a browser: input the page queued, waits that yield to the
// browser, boxes as the page's dialogs, the page's clock, and DirectDrawCreate.
//
// The program's loop blocks, the browser's does not: every wait here suspends the program
// (Asyncify) and hands the thread back to the browser, which resumes it when input comes or the
// time is up (quarnel-page.js says how long a wait of 1 ms takes).
#include "platform/device.h"
#include "platform/web/browser.h"
#include "platform/web/web_device.h"

namespace {

// Delivers what the page has queued; true when there was anything.
bool deliver_input() {
    bool any = false;
    for (int item = web::NextInput(); item != 0; item = web::NextInput()) {
        any = true;
        switch (item & 0xF0000) {
        case web::input_key: {
            // The platform's key data: a repeat count of 1, bit 30 set when the key was down.
            LPARAM data = (item & web::input_repeat) ? LPARAM(1) | (LPARAM(1) << 30) : LPARAM(1);
            layer::PostInput(WM_KEYDOWN, WPARAM(item & 0xFF), data);
            break;
        }
        case web::input_activate:
            layer::Activate((item & 1) != 0);
            break;
        case web::input_close:
            layer::PostInput(WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
    }
    return any;
}

// A count the page's clock moves on from: large, as the platform's time since start-up is, so
// the animation's first pass finds every timer run out.
constexpr double start_uptime_ms = 50000000.0;

int cursor_count = 0;

} // namespace

bool device::PumpInput(DWORD wait_ms) {
    if (deliver_input() || wait_ms == 0)
        return true;
    web::WaitForInput(wait_ms);
    deliver_input();
    return true;
}

bool device::OpenWindow(HWND, DWORD, LPCSTR title) {
    web::WindowOpened(title ? title : "");
    return true;
}

void device::CloseWindow(HWND) {}

int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    web::ShowBox(lpText ? lpText : "", lpCaption ? lpCaption : "", uType & 0xF0u);
    return IDOK;
}

DWORD WINAPI GetTickCount(void) {
    return DWORD(static_cast<unsigned long long>(start_uptime_ms + web::Now()));
}

int WINAPI ShowCursor(BOOL bShow) {
    cursor_count += bShow ? 1 : -1;
    web::ShowPointer(cursor_count >= 0);
    return cursor_count;
}

int WINAPI GetSystemMetrics(int nIndex) {
    return nIndex == SM_CXSCREEN   ? web::ScreenWidth()
           : nIndex == SM_CYSCREEN ? web::ScreenHeight()
                                   : 0;
}

HRESULT WINAPI DirectDrawCreate(GUID*, LPDIRECTDRAW* lplpDD, IUnknown* pUnkOuter) {
    if (!lplpDD)
        return DDERR_INVALIDPARAMS;
    *lplpDD = NULL;
    if (pUnkOuter)
        return DDERR_INVALIDPARAMS;
    return web::CreateDirectDraw(lplpDD);
}
