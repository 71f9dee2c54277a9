// The recording device's side of the seam: a clock it drives, keys it delivers once, message
// boxes as lines on standard error, and the in-memory DirectDraw with a recorder on its surface.
//
// The clock. GetTickCount starts at a large uptime, so the first animation pass finds every timer
// run out and fires every group, as on a machine that has been up a while. From then on the clock
// moves only when the program's main loop turns with nothing to do: PeekMessageA asks the device
// at once (PumpInput(0)) and, finding nothing waiting, asks again with a wait (PumpInput(1)). That
// wait is one millisecond here, and the idle pass that follows reads the new time. So there is
// exactly one idle pass per millisecond, and messages (the keys) take no time.
//
// Time 0. The first idle pass draws the grid: its Unlock is the first present with new pixels.
// The next turn of the loop is the first animation pass, one millisecond later: that millisecond
// is time 0. The picture at time t is taken when the loop turns again after the pass of
// millisecond t, just before the clock moves on, so it holds every pass up to and including t.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/device.h"
#include "platform/memory/direct_draw.h"
#include "platform/record/record_device.h"

namespace record {
namespace {

// About fourteen hours: more than the longest timer period at the slowest speed.
constexpr DWORD start_uptime = 50000000u;
// Turns of the loop after the close request before the run counts as stuck.
constexpr DWORD close_grace_ms = 60000u;

struct device_state {
    DWORD clock = start_uptime;
    std::vector<WPARAM> keys;
    bool keys_sent = false;
    std::vector<DWORD> times;
    size_t next_time = 0;
    bool started = false; // the grid has been drawn
    DWORD time0 = 0;      // the clock at the first animation pass
    bool close_sent = false;
    DWORD close_clock = 0;
    picture current;
    std::vector<sample> samples;
    std::string title;
    bool warning = false;
    int cursor_count = 0;
};

device_state st;

// Records every present: the colours always, the pixels when they may have changed.
class recording_surface final : public memory::surface {
  public:
    recording_surface() : memory::surface(memory::mode_width, 0) {}

  private:
    void presented(bool pixels_changed) override {
        if (attached())
            std::memcpy(st.current.colours.data(), attached()->entries(),
                        sizeof(st.current.colours));
        else
            st.current.colours.fill(PALETTEENTRY{0, 0, 0, 0});
        if (!pixels_changed)
            return;
        st.current.pixels = std::make_shared<const std::vector<BYTE>>(bytes());
        if (!st.started) {
            // The grid's Unlock: the next turn of the loop runs the first animation pass.
            st.started = true;
            st.time0 = st.clock + 1;
        }
    }
};

class recording_direct_draw final : public memory::direct_draw {
  private:
    memory::surface* make_surface() override { return new recording_surface(); }
};

// The program has finished the pass of the clock's millisecond: take the picture if it is wanted,
// and close the window after the last one.
void finish_millisecond() {
    if (!st.started || static_cast<int32_t>(st.clock - st.time0) < 0)
        return;
    DWORD t = st.clock - st.time0;
    while (st.next_time < st.times.size() && st.times[st.next_time] == t) {
        st.samples.push_back(sample{t, st.current});
        ++st.next_time;
    }
    if (st.next_time < st.times.size() || st.close_sent)
        return;
    st.close_sent = true;
    st.close_clock = st.clock;
    layer::PostInput(WM_CLOSE, 0, 0);
}

} // namespace

void Plan(const std::vector<WPARAM>& keys, const std::vector<DWORD>& times) {
    st = device_state{};
    st.keys = keys;
    st.times = times;
}

const std::vector<sample>& Samples() {
    return st.samples;
}

const std::string& WindowTitle() {
    return st.title;
}

bool WarningShown() {
    return st.warning;
}

} // namespace record

bool device::PumpInput(DWORD wait_ms) {
    using record::st;
    if (!st.keys_sent) {
        // The first poll is the main loop's first turn: the keys are queued before any idle pass.
        st.keys_sent = true;
        for (WPARAM key : st.keys)
            layer::PostInput(WM_KEYDOWN, key, 1);
    }
    if (wait_ms == 0)
        return true;
    record::finish_millisecond();
    if (st.close_sent && st.clock - st.close_clock > record::close_grace_ms) {
        std::fprintf(stderr, "quarnel-record: the program did not end after the close request\n");
        std::exit(3);
    }
    ++st.clock;
    return true;
}

bool device::OpenWindow(HWND, DWORD, LPCSTR title) {
    record::st.title = title ? title : "";
    return true;
}

void device::CloseWindow(HWND) {}

int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    // One line per box: the text's line break becomes a space.
    std::string text = lpText ? lpText : "";
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    std::fprintf(stderr, "quarnel-record: %s: %s\n", lpCaption ? lpCaption : "", text.c_str());
    if ((uType & 0xF0u) == MB_ICONWARNING)
        record::st.warning = true;
    return IDOK;
}

DWORD WINAPI GetTickCount(void) {
    return record::st.clock;
}

int WINAPI ShowCursor(BOOL bShow) {
    record::st.cursor_count += bShow ? 1 : -1;
    return record::st.cursor_count;
}

int WINAPI GetSystemMetrics(int nIndex) {
    return nIndex == SM_CXSCREEN   ? memory::mode_width
           : nIndex == SM_CYSCREEN ? memory::mode_height
                                   : 0;
}

HRESULT WINAPI DirectDrawCreate(GUID*, LPDIRECTDRAW* lplpDD, IUnknown* pUnkOuter) {
    if (!lplpDD)
        return DDERR_INVALIDPARAMS;
    *lplpDD = NULL;
    if (pUnkOuter)
        return DDERR_INVALIDPARAMS;
    *lplpDD = new record::recording_direct_draw();
    return DD_OK;
}
