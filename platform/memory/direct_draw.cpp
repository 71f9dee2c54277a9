/*
 * Implements the in-memory DirectDraw objects that direct_draw.h declares. A palette copies its
 * 256 entries when made. A surface lends out its pixel buffer through Lock and reports each
 * present through presented(), with new pixels on Unlock and colours only on SetPalette.
 * direct_draw checks the cooperative level and the one mode, and makes surfaces and palettes
 * through the make_ hooks a device overrides. A surface holds a reference on its palette, which
 * let_go drops with the surface's last reference.
 */
#include "platform/memory/direct_draw.h"

#include <cstring>

namespace memory {

palette::palette(const PALETTEENTRY* table) {
    // Copies exactly 256 entries, so table must point at no fewer than that.
    std::memcpy(this->table, table, sizeof(this->table));
}

surface::surface(LONG pitch, BYTE fill)
    : row_pitch(pitch), pixels(size_t(pitch > 0 ? pitch : 0) * mode_height, fill) {}

surface::~surface() = default;

HRESULT surface::Lock(LPRECT lpDestRect, LPDDSURFACEDESC lpDDSurfaceDesc, DWORD, HANDLE) {
    if (!lpDDSurfaceDesc || lpDDSurfaceDesc->dwSize != sizeof(DDSURFACEDESC))
        return DDERR_INVALIDPARAMS;
    if (is_locked)
        return DDERR_SURFACEBUSY;
    BYTE* start = pixels.data();
    if (lpDestRect) {
        const RECT& r = *lpDestRect;
        if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
            r.right > mode_width || r.bottom > mode_height)
            return DDERR_INVALIDPARAMS;
        // With an empty buffer start may be null, and is then left alone. For top 10, left 20 and
        // pitch 640 the offset is 10 x 640 + 20 = 6420.
        if (start)
            start += ptrdiff_t(r.top) * row_pitch + r.left;
    }
    // A second Lock before Unlock fails with DDERR_SURFACEBUSY.
    is_locked = true;
    lpDDSurfaceDesc->dwFlags |= DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH;
    lpDDSurfaceDesc->dwWidth = mode_width;
    lpDDSurfaceDesc->dwHeight = mode_height;
    lpDDSurfaceDesc->lPitch = row_pitch;
    lpDDSurfaceDesc->dwBackBufferCount = 0;
    lpDDSurfaceDesc->lpSurface = start;
    lpDDSurfaceDesc->ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    return DD_OK;
}

HRESULT surface::Unlock(LPVOID) {
    if (!is_locked)
        return DDERR_NOTLOCKED;
    is_locked = false;
    presented(true);
    return DD_OK;
}

HRESULT surface::SetPalette(IDirectDrawPalette* lpDDPalette) {
    auto* fresh = static_cast<palette*>(lpDDPalette);
    // Holding the new palette before dropping the old keeps a palette that is set again from
    // reaching 0 references and going away.
    if (fresh)
        fresh->hold();
    if (attached_palette)
        attached_palette->drop();
    attached_palette = fresh;
    presented(false);
    return DD_OK;
}

void surface::let_go() {
    if (attached_palette) {
        attached_palette->drop();
        attached_palette = nullptr;
    }
}

HRESULT direct_draw::SetCooperativeLevel(HWND hWnd, DWORD dwFlags) {
    // Exclusive mode needs both a window and DDSCL_FULLSCREEN; other levels are stored unchecked.
    if ((dwFlags & DDSCL_EXCLUSIVE) && (!hWnd || !(dwFlags & DDSCL_FULLSCREEN)))
        return DDERR_INVALIDPARAMS;
    level = dwFlags;
    return DD_OK;
}

HRESULT direct_draw::SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP) {
    // Only an exclusive owner may change the mode, as on the platform.
    if (!(level & DDSCL_EXCLUSIVE))
        return DDERR_NOEXCLUSIVEMODE;
    // Only 640 x 480 at 8 bits is accepted.
    if (dwWidth != DWORD(mode_width) || dwHeight != DWORD(mode_height) || dwBPP != DWORD(mode_bits))
        return DDERR_UNSUPPORTED;
    is_mode_set = true;
    return DD_OK;
}

HRESULT direct_draw::CreateSurface(LPDDSURFACEDESC lpDDSurfaceDesc,
                                   IDirectDrawSurface** lplpDDSurface, IUnknown* pUnkOuter) {
    if (!lplpDDSurface)
        return DDERR_INVALIDPARAMS;
    *lplpDDSurface = NULL;
    if (!lpDDSurfaceDesc || lpDDSurfaceDesc->dwSize != sizeof(DDSURFACEDESC) || pUnkOuter)
        return DDERR_INVALIDPARAMS;
    if (!(lpDDSurfaceDesc->dwFlags & DDSD_CAPS) ||
        !(lpDDSurfaceDesc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE))
        return DDERR_UNSUPPORTED; // the screen is the only surface here
    *lplpDDSurface = make_surface();
    return DD_OK;
}

HRESULT direct_draw::CreatePalette(DWORD dwFlags, LPPALETTEENTRY lpColorTable,
                                   IDirectDrawPalette** lplpDDPalette, IUnknown* pUnkOuter) {
    if (!lplpDDPalette)
        return DDERR_INVALIDPARAMS;
    *lplpDDPalette = NULL;
    if (!lpColorTable || !(dwFlags & DDPCAPS_8BIT) || pUnkOuter)
        return DDERR_INVALIDPARAMS;
    *lplpDDPalette = make_palette(lpColorTable);
    return DD_OK;
}

HRESULT direct_draw::RestoreDisplayMode() {
    // Succeeds whether or not a mode was set.
    is_mode_set = false;
    return DD_OK;
}

} // namespace memory
