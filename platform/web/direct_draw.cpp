// DirectDraw on the page: the in-memory objects, with the display mode as the page's canvas
// shown, and every present (after Unlock and SetPalette) copied onto it, only the rectangles
// that changed.
#include <memory>

#include "platform/memory/direct_draw.h"
#include "platform/web/browser.h"
#include "platform/web/web_device.h"

namespace {

class canvas_surface;

class canvas_direct_draw final : public memory::direct_draw {
  public:
    HRESULT SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP) override;
    HRESULT CreateSurface(LPDDSURFACEDESC lpDDSurfaceDesc, IDirectDrawSurface** lplpDDSurface,
                          IUnknown* pUnkOuter) override;
    HRESULT RestoreDisplayMode() override;

    // The canvas's picture while this object holds the display, else NULL.
    web::picture* view() { return shown.get(); }
    canvas_surface* primary = nullptr;

  private:
    memory::surface* make_surface() override;
    void released() override {
        close_display();
        delete this;
    }
    void close_display();

    std::unique_ptr<web::picture> shown;
};

// The page has one canvas, so one object at a time holds the display.
canvas_direct_draw* display_owner = nullptr;

// The one primary surface of its object, which it keeps alive.
class canvas_surface final : public memory::surface {
  public:
    explicit canvas_surface(canvas_direct_draw* owner)
        : memory::surface(web::picture_width, 0), owner(owner) {
        owner->hold();
        owner->primary = this;
    }

    void show(bool pixels_changed) {
        web::picture* view = owner->view();
        if (!view)
            return;
        const memory::palette* p = attached();
        const std::vector<web::rect>& rects =
            view->update(bytes().data(), pitch(), p ? p->entries() : nullptr, pixels_changed);
        if (!rects.empty() || pixels_changed)
            web::DrawRects(view->rgba(), rects.data(), int(rects.size()), pixels_changed);
    }

  private:
    void presented(bool pixels_changed) override { show(pixels_changed); }
    void released() override {
        canvas_direct_draw* was = owner;
        was->primary = nullptr;
        delete this;
        was->drop();
    }

    canvas_direct_draw* owner;
};

memory::surface* canvas_direct_draw::make_surface() {
    return new canvas_surface(this);
}

HRESULT canvas_direct_draw::SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP) {
    HRESULT checked = memory::direct_draw::SetDisplayMode(dwWidth, dwHeight, dwBPP);
    if (checked != DD_OK || shown)
        return checked;
    if (display_owner) {
        memory::direct_draw::RestoreDisplayMode();
        return DDERR_NOEXCLUSIVEMODE;
    }
    display_owner = this;
    // The page shows the canvas black; the picture starts from the same.
    shown = std::make_unique<web::picture>();
    web::ShowCanvas(true);
    if (primary)
        primary->show(true);
    return DD_OK;
}

HRESULT canvas_direct_draw::CreateSurface(LPDDSURFACEDESC lpDDSurfaceDesc,
                                          IDirectDrawSurface** lplpDDSurface, IUnknown* pUnkOuter) {
    if (primary && lplpDDSurface) {
        *lplpDDSurface = NULL;
        return DDERR_GENERIC; // one primary surface at a time
    }
    return memory::direct_draw::CreateSurface(lpDDSurfaceDesc, lplpDDSurface, pUnkOuter);
}

HRESULT canvas_direct_draw::RestoreDisplayMode() {
    close_display();
    return memory::direct_draw::RestoreDisplayMode();
}

void canvas_direct_draw::close_display() {
    if (!shown)
        return;
    shown.reset();
    web::ShowCanvas(false);
    if (display_owner == this)
        display_owner = nullptr;
}

} // namespace

namespace web {

HRESULT CreateDirectDraw(LPDIRECTDRAW* out) {
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = new canvas_direct_draw();
    return DD_OK;
}

} // namespace web
