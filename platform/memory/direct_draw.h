// The in-memory DirectDraw every device builds on: an 8-bit primary surface with a row pitch,
// palettes of 256 entries, reference counts, and a hook on each present (after Unlock and after
// SetPalette). A device derives from these classes and adds only what it is for: a screen, a
// recorder, a file writer, or nothing.
#pragma once

#include <vector>

#include "platform/directdraw.h"

namespace memory {

// The one display mode there is.
constexpr int mode_width = 640;
constexpr int mode_height = 480;
constexpr int mode_bits = 8;

class palette : public IDirectDrawPalette {
  public:
    explicit palette(const PALETTEENTRY* table);

    ULONG Release() override { return drop(); }

    void hold() { ++refs; }
    // Drops one reference without Release: the device's own (a surface's on its palette).
    ULONG drop();
    ULONG references() const { return refs; }
    const PALETTEENTRY* entries() const { return table; }

  protected:
    ~palette() override = default;
    // The last reference is gone. A device that keeps released objects to catch late calls on
    // them overrides this.
    virtual void released() { delete this; }

  private:
    ULONG refs = 1;
    PALETTEENTRY table[256];
};

class surface : public IDirectDrawSurface {
  public:
    // Rows of pitch bytes (any pitch, even one too short for the mode), each byte set to fill.
    surface(LONG pitch, BYTE fill);

    HRESULT Lock(LPRECT lpDestRect, LPDDSURFACEDESC lpDDSurfaceDesc, DWORD dwFlags,
                 HANDLE hEvent) override;
    HRESULT Unlock(LPVOID lpSurfaceData) override;
    // The palette must be one of this device's own, or NULL.
    HRESULT SetPalette(IDirectDrawPalette* lpDDPalette) override;
    ULONG Release() override { return drop(); }

    void hold() { ++refs; }
    ULONG drop();
    ULONG references() const { return refs; }

    const std::vector<BYTE>& bytes() const { return pixels; }
    LONG pitch() const { return row_pitch; }
    bool locked() const { return is_locked; }
    // The attached palette, or NULL.
    palette* attached() const { return shown; }

  protected:
    ~surface() override;
    // Called on each present: after every Unlock (pixels_changed) and every SetPalette.
    virtual void presented(bool pixels_changed) { (void)pixels_changed; }
    virtual void released() { delete this; }

  private:
    LONG row_pitch;
    std::vector<BYTE> pixels;
    palette* shown = nullptr;
    bool is_locked = false;
    ULONG refs = 1;
};

class direct_draw : public IDirectDraw {
  public:
    direct_draw() = default;

    HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwFlags) override;
    HRESULT SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP) override;
    HRESULT CreateSurface(LPDDSURFACEDESC lpDDSurfaceDesc, IDirectDrawSurface** lplpDDSurface,
                          IUnknown* pUnkOuter) override;
    HRESULT CreatePalette(DWORD dwFlags, LPPALETTEENTRY lpColorTable,
                          IDirectDrawPalette** lplpDDPalette, IUnknown* pUnkOuter) override;
    HRESULT RestoreDisplayMode() override;
    ULONG Release() override { return drop(); }

    void hold() { ++refs; }
    ULONG drop();
    ULONG references() const { return refs; }
    bool mode_set() const { return is_mode_set; }

  protected:
    ~direct_draw() override = default;
    // Makes the device's own objects; the base makes plain ones.
    virtual surface* make_surface() { return new surface(mode_width, 0); }
    virtual palette* make_palette(const PALETTEENTRY* table) { return new palette(table); }
    virtual void released() { delete this; }

  private:
    ULONG refs = 1;
    DWORD level = 0;
    bool is_mode_set = false;
};

} // namespace memory
