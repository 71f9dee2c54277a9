// The scripted device: everything the layer and the program ask of a device, answered from state a
// test sets and recorded for the test to inspect.
#include "tests/fake/fake_device.h"

#include "platform/memory/direct_draw.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace fake {
namespace {

// Declared ahead so device_state can hold them; their definitions come after st, since they read
// and write it.
class fake_palette;
class fake_surface;
class fake_directdraw;

// One input a test scheduled: value carries the virtual key, or 1 or 0 for an activation, and
// order is the sequence number schedule assigns, which breaks ties between inputs due at the same
// tick.
struct scripted_input {
    enum kind_t { key, activation, close, failure } kind;
    DWORD tick;
    WPARAM value;
    uint64_t order;
};

// One FailCall entry: the occurrence-th call of name since Reset answers result instead of doing
// the work; occurrence 0 matches every call of that name.
struct injected_failure {
    std::string name;
    int occurrence;
    HRESULT result;
};

// All of the fake's state in one value, so Reset returns everything to its defaults with a single
// assignment.
struct device_state {
    DWORD ticks = 0;
    // Added to ticks by every PumpInput(0), so a step of 16 moves the clock 16 ms per poll.
    DWORD step = 0;
    uint64_t polls = 0;
    // 0 means no limit; limit_close_posted keeps the limit's WM_CLOSE to one successful post.
    uint64_t poll_limit = 0;
    bool limit_close_posted = false;
    std::vector<HWND> open_windows; // opened and not yet closed, oldest first
    std::map<HWND, std::string> titles;
    // Waiting PumpInput calls since the last PumpInput(0); only PumpInput(0) sets it back to 0, so
    // the second and later waits all block.
    int waits_in_a_row = 0;
    uint64_t failed_polls = 0;
    uint64_t tick_reads = 0;
    // Only ever grows, so an input scheduled later always has the larger order, even after earlier
    // ones were erased.
    uint64_t input_order = 0;
    std::vector<scripted_input> input;

    std::vector<injected_failure> failures;
    // Per-name totals since Reset, counting failed calls too; ForgetHistory leaves them, so
    // occurrences in FailCall keep counting across it.
    std::map<std::string, int> call_counts;
    std::vector<Call> calls;
    std::function<void(const Call&)> hook;
    std::function<void()> poll_hook;
    size_t palettes_forgotten = 0; // released palettes dropped by ForgetHistory, for the names
    std::vector<MessageBoxRecord> boxes;
    std::vector<std::string> misuses;
    int cursor_count = 0;
    int screen_width = 1024;
    int screen_height = 768;

    // Given to each new surface by make_surface; changing them later leaves existing surfaces as
    // they are.
    LONG pitch = 640;
    BYTE sentinel = 0xCD;
    // When set, the next Lock either waits (clearing it) or answers DDERR_SURFACEBUSY.
    bool surface_busy = false;
    int lock_waits = 0;

    // Every object made since Reset, released or not (shared_ptr: the classes come below).
    std::vector<std::shared_ptr<fake_directdraw>> directdraws;
    std::vector<std::shared_ptr<fake_surface>> surfaces;
    std::vector<std::shared_ptr<fake_palette>> palettes;
    // created holds each palette's entries as made; presents holds the attached palette at each
    // present.
    std::vector<Palette> created;
    std::vector<Palette> presents;
};

// The single device every function here works on.
device_state st;

// How many polls past poll_limit a run may go before poll aborts the process.
const uint64_t runaway_polls = 1000000;

// Flags and styles are logged in hex, e.g. 0x11.
std::string hex(unsigned long value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", value);
    return text;
}

// Only null or not is logged, so logs do not depend on addresses.
std::string pointer_text(const void* p) {
    return p ? "ptr" : "NULL";
}

// A window handle is logged as its decimal value, NULL for none.
std::string window_text(HWND hwnd) {
    return hwnd ? std::to_string(reinterpret_cast<uintptr_t>(hwnd)) : "NULL";
}

void misuse(const std::string& what) {
    st.misuses.push_back(what);
}

// Logs a call and answers the failure injected for this occurrence of its name, DD_OK if none.
HRESULT begin_call(const std::string& name, const std::string& args, size_t* index) {
    // Counts the call before the failure check, so a call that is answered with an injected
    // failure still uses up its occurrence; failures are checked in FailCall order and the first
    // match wins.
    int occurrence = ++st.call_counts[name];
    st.calls.push_back(Call{name, args, st.ticks, 0});
    *index = st.calls.size() - 1;
    for (const injected_failure& f : st.failures)
        if (f.name == name && (f.occurrence == 0 || f.occurrence == occurrence))
            return f.result;
    return DD_OK;
}

// Stores the answer in the logged call, then gives the hook a copy, because a hook that logs calls
// of its own can reallocate st.calls under a reference.
template <typename T> T end_call(size_t index, T result) {
    st.calls[index].result = static_cast<long>(result);
    if (st.hook) {
        Call copy = st.calls[index]; // the hook may log calls of its own
        st.hook(copy);
    }
    return result;
}

// All-zero entries when no palette is given, as for a surface with nothing attached.
Palette entries_of(const memory::palette* palette) {
    Palette entries{};
    if (palette)
        std::copy(palette->entries(), palette->entries() + 256, entries.begin());
    return entries;
}

// The fake's objects are the in-memory DirectDraw's with every call logged and checked first. A
// released object is kept until Reset, so a late call on it is caught instead of crashing.
class fake_palette final : public memory::palette {
  public:
    fake_palette(std::string name, const PALETTEENTRY* table)
        : memory::palette(table), name(std::move(name)) {}
    ~fake_palette() override = default;

    // A Release on an already released palette is logged and reported as a misuse, answering 0
    // without dropping a reference again; an injected failure is ignored here.
    ULONG Release() override {
        size_t call;
        begin_call("Release", name, &call);
        if (references() == 0) {
            misuse("Release of released " + name);
            return end_call<ULONG>(call, 0);
        }
        return end_call<ULONG>(call, drop());
    }

    std::string name;

  private:
    // Nothing happens on the last release: the shared_ptr in st.palettes keeps the object for
    // later checks.
    void released() override {}
};

// Only palettes still in st.palettes are found; ones dropped by ForgetHistory give nullptr.
fake_palette* find_palette(const IDirectDrawPalette* p) {
    for (auto& palette : st.palettes)
        if (palette.get() == p)
            return palette.get();
    return nullptr;
}

class fake_surface final : public memory::surface {
  public:
    fake_surface(std::string name, LONG pitch, BYTE sentinel)
        : memory::surface(pitch, sentinel), name(std::move(name)) {}
    ~fake_surface() override = default;

    // Checks run in a fixed order: a released surface, then a missing or wrongly sized description
    // (both reported even when a failure is injected), then the injected failure, then a second
    // Lock, then the busy state.
    HRESULT Lock(LPRECT lpDestRect, LPDDSURFACEDESC desc, DWORD dwFlags, HANDLE hEvent) override {
        size_t call;
        HRESULT hr = begin_call("Lock",
                                name + "," + pointer_text(lpDestRect) + "," + hex(dwFlags) + "," +
                                    pointer_text(hEvent),
                                &call);
        if (!usable("Lock"))
            return end_call(call, DDERR_GENERIC);
        if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) {
            misuse("Lock of " + name + " without a sized DDSURFACEDESC");
            return end_call(call, DDERR_INVALIDPARAMS);
        }
        if (hr != DD_OK)
            return end_call(call, hr);
        if (locked()) {
            misuse("Lock of " + name + " while it is locked");
            return end_call(call, DDERR_SURFACEBUSY);
        }
        // The busy state only affects a Lock that passed the earlier checks.
        if (st.surface_busy) {
            if (!(dwFlags & DDLOCK_WAIT))
                return end_call(call, DDERR_SURFACEBUSY);
            // DDLOCK_WAIT: the call returns once whoever had the surface lets it go.
            st.surface_busy = false;
            // Waiting clears the busy state, so only this Lock counts as having waited.
            ++st.lock_waits;
        }
        return end_call(call, memory::surface::Lock(lpDestRect, desc, dwFlags, hEvent));
    }

    // A released surface or one not locked is reported before any injected failure takes effect.
    HRESULT Unlock(LPVOID lpSurfaceData) override {
        size_t call;
        HRESULT hr = begin_call("Unlock", name + "," + pointer_text(lpSurfaceData), &call);
        if (!usable("Unlock"))
            return end_call(call, DDERR_GENERIC);
        if (!locked()) {
            misuse("Unlock of " + name + " that is not locked");
            return end_call(call, DDERR_NOTLOCKED);
        }
        if (hr != DD_OK)
            return end_call(call, hr);
        return end_call(call, memory::surface::Unlock(lpSurfaceData));
    }

    // Looked up first so the log names the palette, e.g. "surface#1,palette#2", or gives NULL or
    // "ptr" for others.
    HRESULT SetPalette(IDirectDrawPalette* lpDDPalette) override {
        fake_palette* palette = find_palette(lpDDPalette);
        size_t call;
        HRESULT hr =
            begin_call("SetPalette",
                       name + "," + (palette ? palette->name : pointer_text(lpDDPalette)), &call);
        if (!usable("SetPalette"))
            return end_call(call, DDERR_GENERIC);
        // A null palette passes (it detaches); a non-null one must be a live fake palette.
        if (lpDDPalette && (!palette || palette->references() == 0)) {
            misuse("SetPalette of " + name + " with " +
                   (palette ? "released " + palette->name : std::string("an unknown palette")));
            return end_call(call, DDERR_INVALIDPARAMS);
        }
        if (hr != DD_OK)
            return end_call(call, hr);
        // The fake_palette found above is passed on, not the caller's pointer.
        return end_call(call, memory::surface::SetPalette(palette));
    }

    ULONG Release() override {
        size_t call;
        begin_call("Release", name, &call);
        if (references() == 0) {
            misuse("Release of released " + name);
            return end_call<ULONG>(call, 0);
        }
        return end_call<ULONG>(call, drop());
    }

    // True for a live surface; a call on a released one is recorded as a misuse and the caller
    // answers DDERR_GENERIC.
    bool usable(const char* method) {
        if (references() > 0)
            return true;
        misuse(std::string(method) + " on released " + name);
        return false;
    }

    // Cast down to reach the attached palette's name.
    fake_palette* attached_palette() const { return static_cast<fake_palette*>(attached()); }
    Palette attached_entries() const { return entries_of(attached()); }

    std::string name;

  private:
    // What the recorder is for: the attached palette at every present.
    void presented(bool) override { st.presents.push_back(attached_entries()); }
    // Empty, so the released surface stays in st.surfaces and primary can still return it.
    void released() override {}
};

class fake_directdraw final : public memory::direct_draw {
  public:
    explicit fake_directdraw(std::string name) : name(std::move(name)) {}
    ~fake_directdraw() override = default;

    // Like every method here, it logs first, rejects a released object, then applies any injected
    // failure before the in-memory work.
    HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwFlags) override {
        size_t call;
        HRESULT hr =
            begin_call("SetCooperativeLevel", window_text(hWnd) + "," + hex(dwFlags), &call);
        if (!usable("SetCooperativeLevel"))
            return end_call(call, DDERR_GENERIC);
        if (hr != DD_OK)
            return end_call(call, hr);
        return end_call(call, memory::direct_draw::SetCooperativeLevel(hWnd, dwFlags));
    }

    HRESULT SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP) override {
        size_t call;
        HRESULT hr = begin_call("SetDisplayMode",
                                std::to_string(dwWidth) + "," + std::to_string(dwHeight) + "," +
                                    std::to_string(dwBPP),
                                &call);
        if (!usable("SetDisplayMode"))
            return end_call(call, DDERR_GENERIC);
        if (hr != DD_OK)
            return end_call(call, hr);
        return end_call(call, memory::direct_draw::SetDisplayMode(dwWidth, dwHeight, dwBPP));
    }

    // The whole description goes into the log before checking, so a refused call can still be read
    // back.
    HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** out,
                          IUnknown* pUnkOuter) override {
        std::string args = "NULL";
        if (desc)
            args = std::to_string(desc->dwSize) + "," + hex(desc->dwFlags) + "," +
                   std::to_string(desc->dwHeight) + "," + std::to_string(desc->dwWidth) + "," +
                   std::to_string(desc->lPitch) + "," + std::to_string(desc->dwBackBufferCount) +
                   "," + pointer_text(desc->lpSurface) + "," + hex(desc->ddsCaps.dwCaps);
        size_t call;
        HRESULT hr = begin_call("CreateSurface", args, &call);
        // The result is cleared first, so every failing path leaves NULL in it.
        if (out)
            *out = NULL;
        if (!usable("CreateSurface"))
            return end_call(call, DDERR_GENERIC);
        // Only a sized description asking for the primary surface is accepted; anything else is a
        // misuse.
        if (!out || pUnkOuter || !desc || desc->dwSize != sizeof(DDSURFACEDESC) ||
            !(desc->dwFlags & DDSD_CAPS) || !(desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE)) {
            misuse("CreateSurface with a description other than a primary surface's");
            return end_call(call, DDERR_INVALIDPARAMS);
        }
        if (hr != DD_OK)
            return end_call(call, hr);
        return end_call(call, memory::direct_draw::CreateSurface(desc, out, pUnkOuter));
    }

    HRESULT CreatePalette(DWORD dwFlags, LPPALETTEENTRY lpColorTable, IDirectDrawPalette** out,
                          IUnknown* pUnkOuter) override {
        // The name the next palette will get, from the same formula as make_palette: with one
        // palette forgotten and two kept, it is palette#4.
        std::string made =
            "palette#" + std::to_string(st.palettes_forgotten + st.palettes.size() + 1);
        size_t call;
        HRESULT hr = begin_call("CreatePalette", hex(dwFlags) + "," + made, &call);
        if (out)
            *out = NULL;
        // A failed call logs "none" in place of the name, since no palette was made.
        auto fail = [&](HRESULT result) {
            st.calls[call].args = hex(dwFlags) + ",none";
            return end_call(call, result);
        };
        if (!usable("CreatePalette"))
            return fail(DDERR_GENERIC);
        if (!out || !lpColorTable || pUnkOuter) {
            misuse("CreatePalette without a colour table or a place for the result");
            return fail(DDERR_INVALIDPARAMS);
        }
        if (hr != DD_OK)
            return fail(hr);
        HRESULT made_hr = memory::direct_draw::CreatePalette(dwFlags, lpColorTable, out, pUnkOuter);
        // A failure from the in-memory layer also takes the fail path, so its log reads "none".
        return made_hr == DD_OK ? end_call(call, made_hr) : fail(made_hr);
    }

    HRESULT RestoreDisplayMode() override {
        size_t call;
        HRESULT hr = begin_call("RestoreDisplayMode", name, &call);
        if (!usable("RestoreDisplayMode"))
            return end_call(call, DDERR_GENERIC);
        if (hr != DD_OK)
            return end_call(call, hr);
        return end_call(call, memory::direct_draw::RestoreDisplayMode());
    }

    // Same rule as the other Release methods: a second release is a misuse and answers 0.
    ULONG Release() override {
        size_t call;
        begin_call("Release", name, &call);
        if (references() == 0) {
            misuse("Release of released " + name);
            return end_call<ULONG>(call, 0);
        }
        return end_call<ULONG>(call, drop());
    }

    bool usable(const char* method) {
        if (references() > 0)
            return true;
        misuse(std::string(method) + " on released " + name);
        return false;
    }

    std::string name;

  private:
    // Numbered by st.surfaces, which is never trimmed before Reset, so names never repeat.
    memory::surface* make_surface() override {
        std::string made = "surface#" + std::to_string(st.surfaces.size() + 1);
        st.surfaces.push_back(std::make_shared<fake_surface>(made, st.pitch, st.sentinel));
        return st.surfaces.back().get();
    }
    // Records the new palette's entries at creation, read back by CreatedPalettes.
    memory::palette* make_palette(const PALETTEENTRY* table) override {
        std::string made =
            "palette#" + std::to_string(st.palettes_forgotten + st.palettes.size() + 1);
        st.palettes.push_back(std::make_shared<fake_palette>(made, table));
        st.created.push_back(entries_of(st.palettes.back().get()));
        return st.palettes.back().get();
    }
    void released() override {}
};

// The newest surface, even when released; callers check references themselves.
fake_surface* primary() {
    return st.surfaces.empty() ? nullptr : st.surfaces.back().get();
}

// Hands one scripted input to the layer.
void deliver(const scripted_input& in) {
    // Keys go to the layer as WM_KEYDOWN, closes as WM_CLOSE, activations through Activate.
    switch (in.kind) {
    case scripted_input::key:
        layer::PostInput(WM_KEYDOWN, in.value, 0);
        break;
    case scripted_input::activation:
        layer::Activate(in.value != 0);
        break;
    case scripted_input::close:
        layer::PostInput(WM_CLOSE, 0, 0);
        break;
    // Failures are taken out by deliver_due before they reach here.
    case scripted_input::failure:
        break;
    }
}

// Compared on the wrapped difference: with ticks at 5, a tick of 0xFFFFFFF0 is 21 ms behind and
// counts as reached; one 2^31 ms or more behind does not.
bool reached(DWORD tick) {
    return static_cast<DWORD>(st.ticks - tick) < 0x80000000u;
}

// Delivers what is due, oldest first. False when the poll fails.
bool deliver_due() {
    // Tracks whether this poll has delivered anything, since a failure may only come first.
    bool delivered = false;
    for (;;) {
        auto next = st.input.end();
        for (auto it = st.input.begin(); it != st.input.end(); ++it) {
            if (!reached(it->tick))
                continue;
            // Picks the input furthest behind: with ticks at 100, one at 90 (10 behind) goes
            // before one at 95 (5 behind); equal ticks go in scheduling order.
            if (next == st.input.end() ||
                static_cast<DWORD>(st.ticks - it->tick) >
                    static_cast<DWORD>(st.ticks - next->tick) ||
                (it->tick == next->tick && it->order < next->order))
                next = it;
        }
        if (next == st.input.end())
            return true;
        scripted_input in = *next;
        // A due failure after delivered input stays queued and fails the next poll instead.
        if (in.kind == scripted_input::failure) {
            if (delivered)
                return true; // a failure only as the first thing of a poll
            st.input.erase(next);
            ++st.failed_polls;
            return false;
        }
        st.input.erase(next);
        // The input is removed before delivery, so messages it triggers that poll again never see
        // it.
        deliver(in); // may send messages into the program at once
        delivered = true;
    }
}

// Counts the poll, runs the poll hook, delivers due input, then handles the poll limit.
bool poll() {
    ++st.polls;
    if (st.poll_hook)
        st.poll_hook();
    bool ok = deliver_due();
    // With a limit of 500, the close goes out at poll 500; if posting fails, each later poll tries
    // again.
    if (st.poll_limit != 0 && st.polls >= st.poll_limit && !st.limit_close_posted) {
        // To the focus window as a user's close would go; without one, to the newest window, so a
        // run that lost its focus still ends.
        HWND target = layer::FocusWindow();
        // The focus window comes first; the newest open window is used only when nothing has
        // focus.
        if (!target && !st.open_windows.empty())
            target = st.open_windows.back();
        if (target && PostMessageA(target, WM_CLOSE, 0, 0))
            st.limit_close_posted = true;
    }
    // A run still going long after its close is a program that ignores it: stop rather than hang.
    if (st.poll_limit != 0 && st.polls >= st.poll_limit + runaway_polls) {
        // With a limit of 500, this ends the process at poll 1000500.
        std::fprintf(stderr, "fake device: the run goes on %llu polls after its poll limit\n",
                     static_cast<unsigned long long>(runaway_polls));
        std::abort();
    }
    return ok;
}

// True while the limit's close is still to be posted and there is a window to post it to;
// PumpInput uses it to tell a long wait from one that would never end.
bool closing_to_come() {
    return st.poll_limit != 0 && !st.limit_close_posted &&
           (layer::FocusWindow() != NULL || !st.open_windows.empty());
}

} // namespace

// The layer goes first, then every object and record is dropped by replacing st.
void Reset() {
    layer::Reset();
    st = device_state{};
}

void SetTicks(DWORD ticks) {
    st.ticks = ticks;
}
void SetTickStep(DWORD step) {
    st.step = step;
}
DWORD Ticks() {
    return st.ticks;
}

// Each input takes the next order number, so same-tick inputs keep the order they were scheduled
// in.
static void schedule(scripted_input::kind_t kind, DWORD tick, WPARAM value) {
    st.input.push_back(scripted_input{kind, tick, value, st.input_order++});
}

void ScheduleKey(DWORD at_tick, WPARAM virtual_key) {
    schedule(scripted_input::key, at_tick, virtual_key);
}
void ScheduleActivation(DWORD at_tick, bool active) {
    schedule(scripted_input::activation, at_tick, active ? 1 : 0);
}
void ScheduleClose(DWORD at_tick) {
    schedule(scripted_input::close, at_tick, 0);
}
void ScheduleInputFailure(DWORD at_tick) {
    schedule(scripted_input::failure, at_tick, 0);
}
void SetPollLimit(uint64_t polls) {
    st.poll_limit = polls;
}
uint64_t Polls() {
    return st.polls;
}

// Entries pile up until ClearFailures or Reset; an earlier matching entry hides later ones.
void FailCall(const std::string& name, int occurrence, HRESULT result) {
    st.failures.push_back(injected_failure{name, occurrence, result});
}
void ClearFailures() {
    st.failures.clear();
}

const std::vector<MessageBoxRecord>& MessageBoxes() {
    return st.boxes;
}
const std::vector<Call>& Calls() {
    return st.calls;
}
// Only the calls kept since the last ForgetHistory.
std::vector<std::string> CallNames() {
    std::vector<std::string> names;
    for (const Call& c : st.calls)
        names.push_back(c.name);
    return names;
}
// Unlike CallNames, this counts since Reset, ForgetHistory included.
int CountCalls(const std::string& name) {
    auto it = st.call_counts.find(name);
    return it == st.call_counts.end() ? 0 : it->second;
}
int CursorCount() {
    return st.cursor_count;
}

void SetSurfacePitch(LONG pitch) {
    st.pitch = pitch;
}
void SetSurfaceSentinel(BYTE sentinel) {
    st.sentinel = sentinel;
}
// The static empty vector gives a reference that outlives this call when no surface exists yet.
const std::vector<BYTE>& SurfaceBytes() {
    static const std::vector<BYTE> none;
    return primary() ? primary()->bytes() : none;
}
// Before any surface exists, the pitch the next surface will get.
LONG SurfacePitch() {
    return primary() ? primary()->pitch() : st.pitch;
}

// An object counts as live while its reference count is above 0.
int LiveDirectDraws() {
    return static_cast<int>(std::count_if(st.directdraws.begin(), st.directdraws.end(),
                                          [](const auto& d) { return d->references() > 0; }));
}
int LiveSurfaces() {
    return static_cast<int>(std::count_if(st.surfaces.begin(), st.surfaces.end(),
                                          [](const auto& s) { return s->references() > 0; }));
}
int LivePalettes() {
    return static_cast<int>(std::count_if(st.palettes.begin(), st.palettes.end(),
                                          [](const auto& p) { return p->references() > 0; }));
}

// True when any DirectDraw object, released or not, reports the mode as set.
bool DisplayModeSet() {
    return std::any_of(st.directdraws.begin(), st.directdraws.end(),
                       [](const auto& d) { return d->mode_set(); });
}
Palette AttachedPalette() {
    return primary() ? primary()->attached_entries() : Palette{};
}

// Black for no surface, a released one, a point outside 640 x 480, an offset past the bytes, or no
// palette; otherwise the byte at y*pitch+x, e.g. (3,2) at pitch 1024 is byte 2051, looked up in
// the attached palette.
Rgb ScreenPixel(int x, int y) {
    fake_surface* s = primary();
    if (!s || s->references() == 0 || x < 0 || y < 0 || x >= 640 || y >= 480)
        return Rgb{0, 0, 0};
    size_t at = static_cast<size_t>(y) * static_cast<size_t>(s->pitch()) + static_cast<size_t>(x);
    if (at >= s->bytes().size())
        return Rgb{0, 0, 0};
    if (!s->attached())
        return Rgb{0, 0, 0};
    const PALETTEENTRY& e = s->attached()->entries()[s->bytes()[at]];
    return Rgb{e.peRed, e.peGreen, e.peBlue};
}

const std::vector<Palette>& Presents() {
    return st.presents;
}

// Only changes what GetSystemMetrics answers from now on.
void SetScreenSize(int width, int height) {
    st.screen_width = width;
    st.screen_height = height;
}

// Replaces any earlier hook; the hook gets a copy of the call, so it may log calls itself.
void OnCall(std::function<void(const Call&)> hook) {
    st.hook = std::move(hook);
}

void OnPoll(std::function<void()> hook) {
    st.poll_hook = std::move(hook);
}

// Surfaces and DirectDraw objects stay, released or not, so their names and RefCount keep working.
void ForgetHistory() {
    st.calls.clear();
    st.boxes.clear();
    st.misuses.clear();
    st.created.clear();
    st.presents.clear();
    // An attached palette is held by its surface, so only palettes nobody can reach go.
    size_t before = st.palettes.size();
    // Removed palettes are no longer found by ObjectName or find_palette, and RefCount gives -1
    // for them.
    st.palettes.erase(std::remove_if(st.palettes.begin(), st.palettes.end(),
                                     [](const auto& p) { return p->references() == 0; }),
                      st.palettes.end());
    // Keeps numbering going: three palettes with one released leaves two, adds 1 here, and the
    // next is palette#4.
    st.palettes_forgotten += before - st.palettes.size();
}

// Matched by address, released objects included.
std::string ObjectName(const IDirectDraw* object) {
    for (auto& d : st.directdraws)
        if (d.get() == object)
            return d->name;
    return "";
}
std::string ObjectName(const IDirectDrawSurface* object) {
    for (auto& s : st.surfaces)
        if (s.get() == object)
            return s->name;
    return "";
}
std::string ObjectName(const IDirectDrawPalette* object) {
    fake_palette* p = find_palette(object);
    return p ? p->name : "";
}

// Searched in the order DirectDraw objects, surfaces, palettes; the first name that matches
// answers.
int RefCount(const std::string& name) {
    for (auto& d : st.directdraws)
        if (d->name == name)
            return static_cast<int>(d->references());
    for (auto& s : st.surfaces)
        if (s->name == name)
            return static_cast<int>(s->references());
    for (auto& p : st.palettes)
        if (p->name == name)
            return static_cast<int>(p->references());
    return -1;
}

// Empty when there is no surface or the newest one has no palette attached.
std::string AttachedPaletteName() {
    fake_surface* s = primary();
    return s && s->attached_palette() ? s->attached_palette()->name : "";
}

const std::vector<Palette>& CreatedPalettes() {
    return st.created;
}

// Stays set until a Lock with DDLOCK_WAIT clears it or the test does.
void SetSurfaceBusy(bool busy) {
    st.surface_busy = busy;
}
int LockWaits() {
    return st.lock_waits;
}
// Holds the title from the latest OpenWindow for that handle, even one that failed.
std::string WindowTitle(HWND window) {
    auto it = st.titles.find(window);
    return it == st.titles.end() ? "" : it->second;
}
const std::vector<std::string>& Misuses() {
    return st.misuses;
}
uint64_t FailedPolls() {
    return st.failed_polls;
}
uint64_t TickReads() {
    return st.tick_reads;
}

} // namespace fake

// ---- The device's side of the layer ----

bool device::PumpInput(DWORD wait_ms) {
    using fake::st;
    // A poll resets the wait count, steps the clock and polls.
    if (wait_ms == 0) {
        fake::st.waits_in_a_row = 0;
        st.ticks += st.step;
        return fake::poll();
    }
    // One wait after a poll is PeekMessageA's short wait for input: no time passes.
    if (++st.waits_in_a_row < 2)
        return fake::deliver_due();
    // More in a row: the caller blocks until input comes. Time runs on to the next scripted input.
    if (!st.input.empty()) {
        // The smallest distance to an input not yet reached: with ticks at 1000 and inputs at 1200
        // and 1500, it is 200.
        DWORD ahead = 0xFFFFFFFFu;
        bool any_ahead = false;
        for (const auto& in : st.input)
            if (!fake::reached(in.tick)) {
                ahead = std::min(ahead, static_cast<DWORD>(in.tick - st.ticks));
                any_ahead = true;
            }
        // The clock jumps only when nothing is due yet; otherwise the due input goes out with no
        // time passing.
        if (any_ahead && std::none_of(st.input.begin(), st.input.end(),
                                      [](const auto& in) { return fake::reached(in.tick); }))
            st.ticks += ahead;
    } else if (!fake::closing_to_come()) {
        // Nothing scheduled and no limit close to come: counted as a failed poll.
        ++st.failed_polls;
        return false; // nothing will ever arrive: fail instead of hanging the test
    } else {
        // Time runs on by the whole wait, so a poll limit can still be reached and close the run.
        st.ticks += wait_ms; // nothing scheduled yet: the whole wait passes
    }
    // The blocking wait counts as a poll, limit and runaway check included.
    return fake::poll();
}

// The title is kept before the call is logged, so it is recorded even when an injected failure
// refuses the window.
bool device::OpenWindow(HWND window, DWORD style, LPCSTR title) {
    fake::st.titles[window] = title ? title : "";
    size_t call;
    HRESULT hr =
        fake::begin_call("OpenWindow", fake::window_text(window) + "," + fake::hex(style), &call);
    // Only a window that opened is tracked as a target for the limit's close.
    if (hr == DD_OK)
        fake::st.open_windows.push_back(window);
    return fake::end_call(call, hr == DD_OK);
}

void device::CloseWindow(HWND window) {
    size_t call;
    fake::begin_call("CloseWindow", fake::window_text(window), &call);
    auto& open = fake::st.open_windows;
    // Removes every entry for the handle; an unknown handle changes nothing.
    open.erase(std::remove(open.begin(), open.end(), window), open.end());
    fake::end_call(call, 0);
}

// The box is recorded whole, text included; the log keeps only owner, caption and style.
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    using fake::st;
    st.boxes.push_back(
        fake::MessageBoxRecord{hWnd, lpText ? lpText : "", lpCaption ? lpCaption : "", uType});
    size_t call;
    fake::begin_call("MessageBoxA",
                     fake::window_text(hWnd) + "," + (lpCaption ? lpCaption : "NULL") + "," +
                         fake::hex(uType),
                     &call);
    // Every box answers IDOK at once, as if a user pressed OK.
    return fake::end_call(call, IDOK);
}

// Not logged, only counted, since it is read often; the fake clock answers.
DWORD WINAPI GetTickCount(void) {
    ++fake::st.tick_reads;
    return fake::st.ticks;
}

int WINAPI ShowCursor(BOOL bShow) {
    using fake::st;
    size_t call;
    fake::begin_call("ShowCursor", std::to_string(bShow), &call);
    // The display count starts at 0, so a first ShowCursor(FALSE) answers -1.
    st.cursor_count += bShow ? 1 : -1;
    return fake::end_call(call, st.cursor_count);
}

int WINAPI GetSystemMetrics(int nIndex) {
    using fake::st;
    size_t call;
    fake::begin_call("GetSystemMetrics", std::to_string(nIndex), &call);
    // Only the two screen sizes are answered; any other index gives 0.
    int value = nIndex == SM_CXSCREEN   ? st.screen_width
                : nIndex == SM_CYSCREEN ? st.screen_height
                                        : 0;
    return fake::end_call(call, value);
}

// Logs first; injected failures apply here, named DirectDrawCreate.
HRESULT WINAPI DirectDrawCreate(GUID* lpGUID, LPDIRECTDRAW* lplpDD, IUnknown* pUnkOuter) {
    using fake::st;
    size_t call;
    HRESULT hr =
        fake::begin_call("DirectDrawCreate",
                         fake::pointer_text(lpGUID) + "," + fake::pointer_text(pUnkOuter), &call);
    // Without a result pointer there is nowhere to clear, so this is refused before anything else.
    if (!lplpDD) {
        fake::misuse("DirectDrawCreate without a place for the result");
        return fake::end_call(call, DDERR_INVALIDPARAMS);
    }
    *lplpDD = NULL; // COM clears the result of a failed call
    if (hr != DD_OK)
        return fake::end_call(call, hr);
    // Numbered by st.directdraws, which Reset alone empties: the first is directdraw#1.
    std::string name = "directdraw#" + std::to_string(st.directdraws.size() + 1);
    st.directdraws.push_back(std::make_shared<fake::fake_directdraw>(name));
    *lplpDD = st.directdraws.back().get();
    return fake::end_call(call, DD_OK);
}
