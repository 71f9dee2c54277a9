#include "platform/sdl/screen.h"

#include <algorithm>
#include <cstring>

namespace sdl {

namespace {

// Past this many rectangles one update of their bounding box costs the display server less
// than the requests themselves; only pictures far busier than a grid get there.
constexpr size_t most_rects = 1024;

// Joins rectangles that share an edge of the same length, first side by side, then one above
// the other; the area covered stays exactly the same.
void MergeRects(std::vector<SDL_Rect>& rects) {
    auto join = [&rects](auto order, auto joins) {
        std::sort(rects.begin(), rects.end(), order);
        size_t kept = 0;
        for (size_t i = 0; i < rects.size(); ++i) {
            if (kept > 0 && joins(rects[kept - 1], rects[i])) {
                SDL_Rect& last = rects[kept - 1];
                int right = std::max(last.x + last.w, rects[i].x + rects[i].w);
                int bottom = std::max(last.y + last.h, rects[i].y + rects[i].h);
                last.w = right - last.x;
                last.h = bottom - last.y;
            } else {
                rects[kept++] = rects[i];
            }
        }
        rects.resize(kept);
    };
    join(
        [](const SDL_Rect& a, const SDL_Rect& b) {
            return a.y != b.y ? a.y < b.y : a.h != b.h ? a.h < b.h : a.x < b.x;
        },
        [](const SDL_Rect& a, const SDL_Rect& b) {
            return a.y == b.y && a.h == b.h && a.x + a.w == b.x;
        });
    join(
        [](const SDL_Rect& a, const SDL_Rect& b) {
            return a.x != b.x ? a.x < b.x : a.w != b.w ? a.w < b.w : a.y < b.y;
        },
        [](const SDL_Rect& a, const SDL_Rect& b) {
            return a.x == b.x && a.w == b.w && a.y + a.h == b.y;
        });
    if (rects.size() > most_rects) {
        SDL_Rect box = rects[0];
        for (const SDL_Rect& r : rects)
            SDL_UnionRect(&box, &r, &box);
        rects.assign(1, box);
    }
}

} // namespace

picture_layout FitPicture(int window_width, int window_height) {
    picture_layout place;
    place.window_width = window_width;
    place.window_height = window_height;
    if (window_width <= 0 || window_height <= 0)
        return place;
    if (window_width * memory::mode_height <= window_height * memory::mode_width) {
        place.width = window_width;
        place.height = window_width * memory::mode_height / memory::mode_width;
    } else {
        place.height = window_height;
        place.width = window_height * memory::mode_width / memory::mode_height;
    }
    place.left = (window_width - place.width) / 2;
    place.top = (window_height - place.height) / 2;
    return place;
}

colour_table ColourTable(const PALETTEENTRY* entries) {
    colour_table colours;
    for (int n = 0; n < 256; ++n) {
        // Alpha 255, so the picture stays opaque whatever blending a renderer applies.
        colours[n] = entries ? 0xFF000000u | uint32_t(entries[n].peRed) << 16 |
                                   uint32_t(entries[n].peGreen) << 8 | entries[n].peBlue
                             : 0xFF000000u;
    }
    return colours;
}

screen::screen(SDL_Window* window, bool use_window_surface) : window(window) {
    if (use_window_surface) {
        // A window surface of another depth than 32 bits goes through the renderer instead.
        SDL_Surface* own = SDL_GetWindowSurface(window);
        if (own && own->format->BytesPerPixel == 4) {
            native = true;
            return;
        }
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer)
        renderer = SDL_CreateRenderer(window, -1, 0);
}

screen::~screen() {
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
}

// Follows the window's size; a new layout (or a new window surface) invalidates everything
// shown. False when there is nothing to draw on.
bool screen::fit_window() {
    int width = 0, height = 0;
    if (native) {
        // SDL replaces the window surface after a resize; the old one is gone.
        SDL_Surface* now = SDL_GetWindowSurface(window);
        if (!now || now->format->BytesPerPixel != 4) {
            // SDL freed the old surface, and a new one may come back at the same address with
            // nothing drawn in it.
            surface = nullptr;
            fitted = false;
            return false;
        }
        if (now != surface)
            fitted = false;
        surface = now;
        width = now->w;
        height = now->h;
    } else if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) {
        return false;
    }
    if (fitted && width == place.window_width && height == place.window_height)
        return true;
    fitted = true;
    valid = false;
    place = FitPicture(width, height);
    // Picture column x covers the window columns from ceil(x * width / 640) up to the next
    // column's first, so window column c shows picture column c * 640 / width; rows alike.
    for (int x = 0; x <= memory::mode_width; ++x)
        first_column[size_t(x)] = (x * place.width + memory::mode_width - 1) / memory::mode_width;
    for (int y = 0; y <= memory::mode_height; ++y)
        first_row[size_t(y)] = (y * place.height + memory::mode_height - 1) / memory::mode_height;
    source_column.resize(size_t(place.width));
    for (int c = 0; c < place.width; ++c)
        source_column[size_t(c)] = c * memory::mode_width / place.width;
    if (!native) {
        if (texture)
            SDL_DestroyTexture(texture);
        texture = nullptr;
        picture.assign(size_t(place.width) * size_t(place.height), 0xFF000000u);
        if (place.width > 0 && place.height > 0) {
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, place.width, place.height);
            if (texture)
                SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        }
    }
    return true;
}

bool screen::open_canvas(canvas& out) {
    if (!native) {
        out.origin = picture.data();
        out.pitch = place.width;
        return true;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return false;
    out.pitch = surface->pitch / 4;
    out.origin =
        static_cast<uint32_t*>(surface->pixels) + ptrdiff_t(place.top) * out.pitch + place.left;
    return true;
}

void screen::close_canvas() {
    if (native && SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
}

// The picture as spans: the runs of equal index of every row, a run that repeats exactly on
// the next row extending its span downward, then the spans listed by index.
void screen::record_spans(const BYTE* pixels, LONG pitch) {
    spans.clear();
    span_index.clear();
    std::vector<int> above, here; // open spans of the previous and this row, left to right
    for (int y = 0; y < memory::mode_height; ++y) {
        const BYTE* row = pixels + ptrdiff_t(y) * pitch;
        here.clear();
        size_t next_above = 0;
        for (int x0 = 0; x0 < memory::mode_width;) {
            BYTE index = row[x0];
            int x1 = x0 + 1;
            while (x1 < memory::mode_width && row[x1] == index)
                ++x1;
            while (next_above < above.size() && spans[size_t(above[next_above])].x0 < x0)
                ++next_above;
            int id = -1;
            if (next_above < above.size()) {
                int candidate = above[next_above];
                const span& s = spans[size_t(candidate)];
                if (s.x0 == x0 && s.x1 == x1 && span_index[size_t(candidate)] == index)
                    id = candidate;
            }
            if (id >= 0) {
                spans[size_t(id)].y1 = int16_t(y + 1);
            } else {
                id = int(spans.size());
                spans.push_back({int16_t(x0), int16_t(x1), int16_t(y), int16_t(y + 1)});
                span_index.push_back(index);
            }
            here.push_back(id);
            x0 = x1;
        }
        std::swap(above, here);
    }
    index_start.fill(0);
    for (uint8_t index : span_index)
        ++index_start[size_t(index) + 1];
    for (size_t n = 1; n <= 256; ++n)
        index_start[n] += index_start[n - 1];
    by_index.resize(spans.size());
    std::array<int, 256> next;
    std::copy(index_start.begin(), index_start.end() - 1, next.begin());
    for (size_t id = 0; id < spans.size(); ++id)
        by_index[size_t(next[span_index[id]]++)] = int(id);
}

void screen::map_colours(const colour_table& colours, bool all) {
    for (size_t n = 0; n < 256; ++n) {
        if (!all && colours[n] == shown[n])
            continue;
        uint32_t c = colours[n];
        mapped[n] =
            native ? SDL_MapRGB(surface->format, Uint8(c >> 16), Uint8(c >> 8), Uint8(c)) : c;
    }
}

// The whole picture, each picture row expanded once and repeated for every window row it
// covers; on the window surface the bars too.
void screen::draw_all(const canvas& c, const BYTE* pixels, LONG pitch) {
    if (native) {
        const picture_layout& p = place;
        SDL_Rect bars[4] = {
            {0, 0, p.left, p.window_height},
            {p.left + p.width, 0, p.window_width - p.left - p.width, p.window_height},
            {p.left, 0, p.width, p.top},
            {p.left, p.top + p.height, p.width, p.window_height - p.top - p.height},
        };
        Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
        for (const SDL_Rect& bar : bars) {
            if (bar.w <= 0 || bar.h <= 0)
                continue;
            for (int y = bar.y; y < bar.y + bar.h; ++y) {
                uint32_t* row = static_cast<uint32_t*>(surface->pixels) +
                                ptrdiff_t(y) * (surface->pitch / 4) + bar.x;
                std::fill_n(row, bar.w, black);
            }
            wrote(long(bar.w) * bar.h);
        }
    }
    for (int y = 0; y < memory::mode_height; ++y) {
        int from = first_row[size_t(y)];
        int to = first_row[size_t(y) + 1];
        if (from == to)
            continue;
        const BYTE* source = pixels + ptrdiff_t(y) * pitch;
        uint32_t* row = c.origin + ptrdiff_t(from) * c.pitch;
        for (int x = 0; x < place.width; ++x)
            row[x] = mapped[source[source_column[size_t(x)]]];
        for (int r = from + 1; r < to; ++r)
            std::memcpy(c.origin + ptrdiff_t(r) * c.pitch, row, size_t(place.width) * 4);
    }
    wrote(long(place.width) * place.height);
}

void screen::fill_span(const canvas& c, const span& s, uint32_t colour) {
    int x = first_column[size_t(s.x0)], w = first_column[size_t(s.x1)] - x;
    int y = first_row[size_t(s.y0)], h = first_row[size_t(s.y1)] - y;
    if (w <= 0 || h <= 0)
        return; // scaled down to nothing
    // One row filled, the others copied from it: the C library's copy moves far more than four
    // bytes a store, which a fill loop compiled at -O2 does not.
    uint32_t* first = c.origin + ptrdiff_t(y) * c.pitch + x;
    std::fill_n(first, w, colour);
    for (int r = 1; r < h; ++r)
        std::memcpy(first + ptrdiff_t(r) * c.pitch, first, size_t(w) * 4);
    wrote(long(w) * h);
    report.rects.push_back({place.left + x, place.top + y, w, h});
}

void screen::show_texture() {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    // Other renderers' back buffers hold nothing defined after a present: clear it all.
    SDL_RenderClear(renderer);
    if (texture) {
        SDL_Rect to = {place.left, place.top, place.width, place.height};
        SDL_RenderCopy(renderer, texture, nullptr, &to);
    }
    SDL_RenderPresent(renderer);
}

// Gives the display server what changed: on the window surface the rectangles in the report,
// or all of it; through a renderer the whole window, whose texture gets only the rectangles.
void screen::hand_over(bool whole_window) {
    SDL_Rect all = {0, 0, place.window_width, place.window_height};
    if (whole_window) {
        report.rects.assign(1, all);
        if (native) {
            SDL_UpdateWindowSurface(window);
        } else {
            if (texture)
                SDL_UpdateTexture(texture, nullptr, picture.data(), place.width * 4);
            show_texture();
        }
        return;
    }
    if (report.rects.empty())
        return;
    MergeRects(report.rects);
    if (native) {
        SDL_UpdateWindowSurfaceRects(window, report.rects.data(), int(report.rects.size()));
        return;
    }
    for (const SDL_Rect& r : report.rects) {
        SDL_Rect local = {r.x - place.left, r.y - place.top, r.w, r.h};
        const uint32_t* from = picture.data() + ptrdiff_t(local.y) * place.width + local.x;
        if (texture)
            SDL_UpdateTexture(texture, &local, from, place.width * 4);
    }
    show_texture();
    report.rects.assign(1, all);
}

void screen::start_report() {
    report.rects.clear();
#ifdef QUARNEL_TESTING
    report.pixels_written = 0;
#endif
}

void screen::present(const BYTE* pixels, LONG pitch, const colour_table& colours,
                     bool pixels_changed) {
    start_report();
    // New pixels make the spans stale even when this present cannot draw: the next one that can
    // records them from the pixels it is given.
    if (pixels_changed)
        spans_known = false;
    if (!ok() || !fit_window())
        return;
    if (!spans_known) {
        record_spans(pixels, pitch);
        spans_known = true;
        valid = false;
    }
    canvas c;
    if (!open_canvas(c))
        return;
    if (!valid) {
        map_colours(colours, true);
        shown = colours;
        draw_all(c, pixels, pitch);
        drew_whole();
        close_canvas();
        valid = true;
        hand_over(true);
        return;
    }
    std::array<uint8_t, 256> changed;
    size_t count = 0;
    for (size_t n = 0; n < 256; ++n)
        if (colours[n] != shown[n])
            changed[count++] = uint8_t(n);
    map_colours(colours, false);
    shown = colours;
    for (size_t i = 0; i < count; ++i) {
        size_t n = changed[i];
        for (int k = index_start[n]; k < index_start[n + 1]; ++k)
            fill_span(c, spans[size_t(by_index[size_t(k)])], mapped[n]);
    }
    close_canvas();
    hand_over(false);
}

void screen::blank() {
    start_report();
    if (!ok() || !fit_window())
        return;
    valid = false;
    if (native) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        wrote(long(surface->w) * surface->h);
        report.rects.assign(1, {0, 0, surface->w, surface->h});
        SDL_UpdateWindowSurface(window);
        return;
    }
    std::fill(picture.begin(), picture.end(), 0xFF000000u);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
}

} // namespace sdl
