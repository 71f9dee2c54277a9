// The test build's read-backs and counts, linked only by the tests and the benchmarks.
#include "platform/sdl/testing.h"

#include "platform/sdl/screen.h"
#include "platform/sdl/sdl_device.h"

namespace sdl {

namespace {

// Sum of every CountObject delta since start. It starts at 0, so it reads 0 again once every
// object counted in has been counted out.
int live_objects = 0;

} // namespace

int LiveObjects() {
    return live_objects;
}

void CountObject(int delta) {
    live_objects += delta;
}

// The pointer points into the current display screen's report, so it is good only while that
// screen lives. It is NULL when DisplayScreen has none.
const present_report* LastPresent() {
    screen* view = DisplayScreen();
    return view ? &view->last_present() : nullptr;
}

bool ReadDisplay(std::vector<uint32_t>& argb, int& width, int& height) {
    screen* view = DisplayScreen();
    return view && view->read_pixels(argb, width, height);
}

bool screen::read_pixels(std::vector<uint32_t>& argb, int& width, int& height) {
    if (native) {
        SDL_Surface* now = SDL_GetWindowSurface(window);
        if (!now)
            return false;
        width = now->w;
        height = now->h;
        // The buffer is sized before the read, with the product taken in size_t rather than int.
        // Rows are packed at width * 4 bytes.
        argb.assign(size_t(width) * size_t(height), 0);
        return SDL_ConvertPixels(width, height, now->format->format, now->pixels, now->pitch,
                                 SDL_PIXELFORMAT_ARGB8888, argb.data(), width * 4) == 0;
    }
    // The size comes from the renderer's output, so the buffer matches what SDL_RenderReadPixels
    // writes for the whole target (a null rectangle).
    if (!renderer || SDL_GetRendererOutputSize(renderer, &width, &height) != 0)
        return false;
    argb.assign(size_t(width) * size_t(height), 0);
    return SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(),
                                width * 4) == 0;
}

} // namespace sdl
