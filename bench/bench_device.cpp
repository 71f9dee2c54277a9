/*
 * Stands in for the window, input, message box, cursor, screen metrics and tick count with fixed
 * answers, and hands DirectDrawCreate callers an in-memory DirectDraw that adds one to
 * palettes_made for each make_palette call.
 */
#include "bench/bench_device.h"

#include "platform/device.h"
#include "platform/memory/direct_draw.h"

namespace bench {

DWORD ticks = 0;
long palettes_made = 0;

namespace {

// The in-memory DirectDraw, counting the palettes made, which the benchmarks check.
class counting_direct_draw final : public memory::direct_draw {
  private:
    memory::palette* make_palette(const PALETTEENTRY* table) override {
        ++palettes_made;
        return memory::direct_draw::make_palette(table);
    }
};

} // namespace
} // namespace bench

bool device::PumpInput(DWORD) {
    return true;
}
bool device::OpenWindow(HWND, DWORD, LPCSTR) {
    return true;
}
void device::CloseWindow(HWND) {}
int WINAPI MessageBoxA(HWND, LPCSTR, LPCSTR, UINT) {
    return IDOK;
}
// Time moves only when a benchmark sets ticks, so timer-driven work repeats the same way on every
// run.
DWORD WINAPI GetTickCount(void) {
    return bench::ticks;
}
int WINAPI ShowCursor(BOOL show) {
    return show ? 0 : -1;
}
int WINAPI GetSystemMetrics(int index) {
    // Any metric other than the screen width answers 480, not just the screen height.
    return index == SM_CXSCREEN ? 640 : 480;
}
HRESULT WINAPI DirectDrawCreate(GUID*, LPDIRECTDRAW* out, IUnknown*) {
    *out = new bench::counting_direct_draw();
    return DD_OK;
}
