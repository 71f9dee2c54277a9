// DirectDraw over SDL: the in-memory objects, with the display mode as a fullscreen window at the
// desktop's own size and every present (after Unlock and SetPalette) shown through a screen.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/memory/direct_draw.h"
#include "platform/sdl/screen.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/testing.h"

namespace {

// The latest window's title, from CreateWindowExA.
std::string display_title;

// Counts the device's objects alive in the test build (testing.cpp); nothing in the viewer.
struct live_count {
#ifdef QUARNEL_TESTING
    live_count() {
        sdl::CountObject(+1);
    }
    ~live_count() {
        sdl::CountObject(-1);
    }
#else
    live_count() = default;
#endif
    live_count(const live_count&) = delete;
    live_count& operator=(const live_count&) = delete;
};

class display_palette final : public memory::palette {
  public:
    using memory::palette::palette;

  private:
    [[no_unique_address]] live_count counted;
};

class display_surface;

class display_direct_draw final : public memory::direct_draw {
  public:
    HRESULT SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP) override;
    HRESULT CreateSurface(LPDDSURFACEDESC lpDDSurfaceDesc, IDirectDrawSurface** lplpDDSurface,
                          IUnknown* pUnkOuter) override;
    HRESULT RestoreDisplayMode() override;

    sdl::screen* view() { return presenter.get(); }
    SDL_Window* display_window() { return window; }
    display_surface* primary = nullptr;

  private:
    memory::surface* make_surface() override;
    memory::palette* make_palette(const PALETTEENTRY* table) override {
        return new display_palette(table);
    }
    void released() override {
        close_window();
        delete this;
    }
    void close_window();

    SDL_Window* window = nullptr;
    std::unique_ptr<sdl::screen> presenter;
    [[no_unique_address]] live_count counted;
};

// The object whose display mode is set: the device has one display.
display_direct_draw* display_owner = nullptr;

// The one primary surface of its object, which it keeps alive.
class display_surface final : public memory::surface {
  public:
    explicit display_surface(display_direct_draw* owner)
        : memory::surface(memory::mode_width, 0), owner(owner) {
        owner->hold();
        owner->primary = this;
    }

    // Shows the surface on the owner's screen, if the owner holds the display.
    void show(bool pixels_changed) {
        sdl::screen* view = owner->view();
        if (!view)
            return;
        const memory::palette* p = attached();
        view->present(bytes().data(), pitch(), sdl::ColourTable(p ? p->entries() : nullptr),
                      pixels_changed);
    }

  private:
    void presented(bool pixels_changed) override { show(pixels_changed); }
    void released() override {
        display_direct_draw* was = owner;
        was->primary = nullptr;
        delete this;
        was->drop();
    }

    display_direct_draw* owner;
    [[no_unique_address]] live_count counted;
};

memory::surface* display_direct_draw::make_surface() {
    return new display_surface(this);
}

HRESULT display_direct_draw::SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP) {
    // The level and the mode asked for, as any device checks them.
    HRESULT checked = memory::direct_draw::SetDisplayMode(dwWidth, dwHeight, dwBPP);
    if (checked != DD_OK || window)
        return checked;
    HRESULT refused = DD_OK;
    if (display_owner)
        refused = DDERR_NOEXCLUSIVEMODE;
    else if (!sdl::EnsureVideo())
        refused = DDERR_NODIRECTDRAWHW;
    if (refused != DD_OK) {
        memory::direct_draw::RestoreDisplayMode();
        return refused;
    }

    // Fullscreen at the desktop's own size: no mode change. Under Xvfb without a window manager
    // a window made smaller keeps its size while SDL renders for the whole display, so it starts
    // at the display's bounds.
    SDL_Rect bounds = {0, 0, 0, 0};
    if (SDL_GetDisplayBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
        bounds = {0, 0, memory::mode_width, memory::mode_height};
    window = SDL_CreateWindow(display_title.c_str(), bounds.x, bounds.y, bounds.w, bounds.h,
                              SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!window) {
        std::fprintf(stderr, "quarnel: cannot open the display: %s\n", SDL_GetError());
        memory::direct_draw::RestoreDisplayMode();
        return DDERR_GENERIC;
    }
    presenter = std::make_unique<sdl::screen>(window);
    if (!presenter->ok()) {
        std::fprintf(stderr, "quarnel: cannot draw on the display: %s\n", SDL_GetError());
        close_window();
        memory::direct_draw::RestoreDisplayMode();
        return DDERR_GENERIC;
    }
    display_owner = this;
    SDL_StopTextInput(); // keys, not text: no input method in between
    sdl::ApplyCursor();
    presenter->blank();
    if (primary)
        primary->show(true);
    return DD_OK;
}

HRESULT display_direct_draw::CreateSurface(LPDDSURFACEDESC lpDDSurfaceDesc,
                                           IDirectDrawSurface** lplpDDSurface,
                                           IUnknown* pUnkOuter) {
    if (primary && lplpDDSurface) {
        *lplpDDSurface = NULL;
        return DDERR_GENERIC; // one primary surface at a time
    }
    return memory::direct_draw::CreateSurface(lpDDSurfaceDesc, lplpDDSurface, pUnkOuter);
}

HRESULT display_direct_draw::RestoreDisplayMode() {
    close_window();
    return memory::direct_draw::RestoreDisplayMode();
}

void display_direct_draw::close_window() {
    if (!window)
        return;
    presenter.reset();
    SDL_DestroyWindow(window);
    window = nullptr;
    if (display_owner == this)
        display_owner = nullptr;
}

} // namespace

namespace sdl {

HRESULT CreateDirectDraw(LPDIRECTDRAW* out) {
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = new display_direct_draw();
    return DD_OK;
}

void SetWindowTitle(LPCSTR title) {
    display_title = title ? title : "";
}

SDL_Window* DisplayWindow() {
    return display_owner ? display_owner->display_window() : nullptr;
}

screen* DisplayScreen() {
    return display_owner ? display_owner->view() : nullptr;
}

void RedrawDisplay() {
    screen* view = DisplayScreen();
    if (!view)
        return;
    view->invalidate();
    if (display_owner->primary)
        display_owner->primary->show(false);
    else
        view->blank();
}

} // namespace sdl
