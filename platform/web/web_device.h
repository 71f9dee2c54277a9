// The browser device's own pieces, shared between its files.
#pragma once

#include "platform/directdraw.h"

namespace web {

// A DirectDraw object whose display mode is the page's canvas (direct_draw.cpp).
HRESULT CreateDirectDraw(LPDIRECTDRAW* out);

} // namespace web
