// The presenter: an 8-bit picture of 640 x 480 shown through a 256-entry colour table, scaled as
// large as fits the window with 4:3 kept, centred between black bars.
//
// Where the window has a framebuffer of its own (X11 with framebuffer acceleration off, SDL's
// offscreen driver), the picture is written straight into the window's pixels and the display
// server gets only the rectangles that changed. The picture is kept as runs of equal index, the
// same run on consecutive rows merged into one span; a present that only changed colours
// refills the spans of the changed indexes and nothing else. Elsewhere (Wayland, SDL's fallbacks)
// the picture goes through a renderer and a streaming texture, the whole window every present.
//
// What the screen needs from a surface is narrow: the 8-bit pixels with their pitch, the colour
// table and whether the pixels may have changed since the last present.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <SDL.h>

#include "platform/memory/mode.h"
#include "platform/win32.h"

namespace sdl {

// Where the picture lands in a window: nearest-neighbour, window pixel (x, y) inside the
// rectangle shows picture pixel ((x - left) * 640 / width, (y - top) * 480 / height).
struct picture_layout {
    int window_width = 0, window_height = 0;
    int left = 0, top = 0, width = 0, height = 0;
};
picture_layout FitPicture(int window_width, int window_height);

// One opaque ARGB8888 colour per palette index.
using colour_table = std::array<uint32_t, 256>;
colour_table ColourTable(const PALETTEENTRY* entries);

// What one present did: the window rectangles handed to the display server and, in the test
// build (testing.h), the window pixels written.
struct present_report {
    std::vector<SDL_Rect> rects;
#ifdef QUARNEL_TESTING
    long pixels_written = 0;
#endif
};

class screen {
  public:
    // Draws into the window, which the caller keeps; false from ok() when SDL refused.
    // use_window_surface false takes the renderer path even where a window surface exists.
    explicit screen(SDL_Window* window, bool use_window_surface = true);
    ~screen();
    screen(const screen&) = delete;
    screen& operator=(const screen&) = delete;

    bool ok() const { return native || renderer != nullptr; }
    // True when the picture goes straight into the window's own pixels.
    bool on_window_surface() const { return native; }

    // Shows the picture through the table. pixels_changed says the picture's bytes may differ
    // from the last present; otherwise only the spans of indexes whose colour changed are
    // redone.
    void present(const BYTE* pixels, LONG pitch, const colour_table& colours, bool pixels_changed);
    // The next present redoes everything (the window was exposed or resized).
    void invalidate() { valid = false; }
    // Shows only black, until the next present.
    void blank();

    const picture_layout& layout() const { return place; }

#ifdef QUARNEL_TESTING
    // Reads the whole window back as ARGB8888 pixels (testing.cpp).
    bool read_pixels(std::vector<uint32_t>& argb, int& width, int& height);
    const present_report& last_present() const {
        return report;
    }
    // Presents that drew the whole picture since the screen was made.
    long whole_draws() const {
        return whole_draw_count;
    }
#endif

  private:
    // A run of one index over picture columns [x0, x1), repeated on rows [y0, y1).
    struct span {
        int16_t x0, x1, y0, y1;
    };
    // Where drawing goes: 32-bit pixels, the picture's top left at `origin`.
    struct canvas {
        uint32_t* origin = nullptr;
        int pitch = 0; // in pixels
    };

    bool fit_window();
    bool open_canvas(canvas& out);
    void close_canvas();
    void record_spans(const BYTE* pixels, LONG pitch);
    void map_colours(const colour_table& colours, bool all);
    void draw_all(const canvas& c, const BYTE* pixels, LONG pitch);
    void fill_span(const canvas& c, const span& s, uint32_t colour);
    void hand_over(bool whole_window);
    void show_texture();
    void start_report();
#ifdef QUARNEL_TESTING
    void wrote(long pixels) {
        report.pixels_written += pixels;
    }
    void drew_whole() {
        ++whole_draw_count;
    }
    long whole_draw_count = 0;
#else
    void wrote(long) {}
    void drew_whole() {}
#endif

    SDL_Window* window;
    bool native = false;
    SDL_Surface* surface = nullptr; // the window's, as last seen; SDL owns it
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::vector<uint32_t> picture; // the renderer path's copy of the picture area, ARGB8888

    picture_layout place;
    bool fitted = false;
    std::array<int, memory::mode_width + 1> first_column{}; // window columns of picture column x
    std::array<int, memory::mode_height + 1> first_row{};   // window rows of picture row y
    std::vector<int> source_column;                         // per window column of the picture

    std::vector<span> spans;
    std::vector<uint8_t> span_index;
    std::array<int, 257> index_start{}; // spans of index n: by_index[index_start[n] ..]
    std::vector<int> by_index;
    bool spans_known = false;

    colour_table shown{};               // the colours the window shows, ARGB8888
    std::array<uint32_t, 256> mapped{}; // the same in the canvas's format
    bool valid = false;                 // the window shows the picture through `shown`
    present_report report;
};

} // namespace sdl
