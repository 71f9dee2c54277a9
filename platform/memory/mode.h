// The one display mode there is, 640 x 480 at 8 bits a pixel: what the in-memory DirectDraw
// offers, the picture the SDL screen scales and the recorder writes.
#pragma once

namespace memory {

constexpr int mode_width = 640;
constexpr int mode_height = 480;
constexpr int mode_bits = 8;

} // namespace memory
