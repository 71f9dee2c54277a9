// The in-memory DirectDraw every device builds on: an 8-bit primary surface with a row pitch,
// palettes of 256 entries, reference counts, and a hook on each present (after Unlock and after
// SetPalette). A device derives from these classes and adds only what it is for: a screen, a
// recorder, a file writer, or nothing.
#pragma once

#include <vector>

#include "platform/directdraw.h"
#include "platform/memory/mode.h"

namespace memory {

// The reference count of every object here, over the platform interface it implements: one
// reference from its creation, one fewer with each Release or drop(), and the last one lets the
// object go.
template <typename Interface> class counted : public Interface {
  public:
    ULONG Release() override { return drop(); }

    void hold() { ++refs; }
    // Drops one reference without Release: the device's own (a surface's on its palette, a
    // surface's on its object). A count at 0 stays there, so a late call on an object that a
    // device keeps after its release changes nothing.
    ULONG drop() {
        if (refs == 0)
            return 0;
        if (--refs > 0)
            return refs;
        let_go();
        released();
        return 0;
    }
    ULONG references() const { return refs; }

  protected:
    ~counted() override = default;
    // What the object lets go of with its last reference.
    virtual void let_go() {}
    // The last reference is gone. A device that keeps released objects to catch late calls on
    // them overrides this.
    virtual void released() { delete this; }

  private:
    ULONG refs = 1;
};

class palette : public counted<IDirectDrawPalette> {
  public:
    explicit palette(const PALETTEENTRY* table);

    const PALETTEENTRY* entries() const { return table; }

  protected:
    ~palette() override = default;

  private:
    PALETTEENTRY table[256];
};

class surface : public counted<IDirectDrawSurface> {
  public:
    // Rows of pitch bytes (any pitch, even one too short for the mode), each byte set to fill.
    surface(LONG pitch, BYTE fill);

    HRESULT Lock(LPRECT lpDestRect, LPDDSURFACEDESC lpDDSurfaceDesc, DWORD dwFlags,
                 HANDLE hEvent) override;
    HRESULT Unlock(LPVOID lpSurfaceData) override;
    // The palette must be one of this device's own, or NULL.
    HRESULT SetPalette(IDirectDrawPalette* lpDDPalette) override;

    const std::vector<BYTE>& bytes() const { return pixels; }
    LONG pitch() const { return row_pitch; }
    bool locked() const { return is_locked; }
    // The attached palette, or NULL.
    palette* attached() const { return attached_palette; }

  protected:
    ~surface() override;
    // Called on each present: after every Unlock (pixels_changed) and every SetPalette.
    virtual void presented(bool pixels_changed) { (void)pixels_changed; }
    // The surface's own reference on its palette goes with it.
    void let_go() override;

  private:
    LONG row_pitch;
    std::vector<BYTE> pixels;
    palette* attached_palette = nullptr;
    bool is_locked = false;
};

class direct_draw : public counted<IDirectDraw> {
  public:
    direct_draw() = default;

    HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwFlags) override;
    HRESULT SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP) override;
    HRESULT CreateSurface(LPDDSURFACEDESC lpDDSurfaceDesc, IDirectDrawSurface** lplpDDSurface,
                          IUnknown* pUnkOuter) override;
    HRESULT CreatePalette(DWORD dwFlags, LPPALETTEENTRY lpColorTable,
                          IDirectDrawPalette** lplpDDPalette, IUnknown* pUnkOuter) override;
    HRESULT RestoreDisplayMode() override;

    bool mode_set() const { return is_mode_set; }

  protected:
    ~direct_draw() override = default;
    // Makes the device's own objects; the base makes plain ones.
    virtual surface* make_surface() { return new surface(mode_width, 0); }
    virtual palette* make_palette(const PALETTEENTRY* table) { return new palette(table); }
    // Letting the object go gives the display back, as on the platform.
    void let_go() override { is_mode_set = false; }

  private:
    DWORD level = 0;
    bool is_mode_set = false;
};

} // namespace memory
