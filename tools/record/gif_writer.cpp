/*
 * Encodes recorded samples, each a shown picture (a shared buffer of palette indexes plus 256
 * colours) and a time in milliseconds, into an animated GIF in memory that loops for ever.
 * EncodeGif first picks the frames: the first sample whole, then each sample whose shown colours
 * differ from the last picked frame, cut to the changed rectangle. put_frame then writes each
 * frame with pixel codes from code_frame, enlarged by the integer scale. giflib hands its bytes to
 * write_bytes, which appends them to the output vector, and that vector is emptied on any failure.
 */
#include "tools/record/gif_writer.h"

#include <algorithm>

#include <gif_lib.h>

namespace record {
namespace {

// A rectangle of pixels; empty when its width or height is zero or negative.
struct area {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    bool empty() const { return right <= left || bottom <= top; }
    // Grows to the bounding box of both. An empty receiver takes the other as it is, so the
    // default {0,0,0,0} never drags the box to the origin: {2,3,4,5} plus {10,1,11,2} gives
    // {2,1,11,5}.
    void add(const area& other) {
        if (other.empty())
            return;
        if (empty()) {
            *this = other;
            return;
        }
        left = std::min(left, other.left);
        top = std::min(top, other.top);
        right = std::max(right, other.right);
        bottom = std::max(bottom, other.bottom);
    }
};

// Only red, green and blue are compared; peFlags is ignored.
bool same_colour(const PALETTEENTRY& a, const PALETTEENTRY& b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

// Where each index appears in one set of pixels: a change of colours is then the union of the
// changed indexes' areas, without a look at the pixels.
class index_areas {
  public:
    const area& of(const std::shared_ptr<const std::vector<BYTE>>& pixels, int index) {
        // The cache is keyed on the buffer's identity, not its contents. Asking for all 256
        // indexes of one buffer costs a single pass, and an index that never appears has an empty
        // box.
        if (pixels != known) {
            known = pixels;
            boxes.fill(area{});
            const BYTE* p = pixels->data();
            for (int y = 0; y < memory::mode_height; ++y)
                for (int x = 0; x < memory::mode_width; ++x)
                    boxes[p[size_t(y) * memory::mode_width + size_t(x)]].add(
                        area{x, y, x + 1, y + 1});
        }
        return boxes[size_t(index)];
    }

  private:
    std::shared_ptr<const std::vector<BYTE>> known;
    std::array<area, 256> boxes;
};

area changed_area(const picture& before, const picture& after, index_areas& areas) {
    area changed;
    // With the same buffer only colours can differ, so the result is the union of the boxes of the
    // indexes whose colour changed. Otherwise pixels are compared by shown colour, so a different
    // index with the same colour is no change.
    if (before.pixels == after.pixels) {
        for (int n = 0; n < 256; ++n)
            if (!same_colour(before.colours[size_t(n)], after.colours[size_t(n)]))
                changed.add(areas.of(after.pixels, n));
        return changed;
    }
    const BYTE* a = before.pixels->data();
    const BYTE* b = after.pixels->data();
    for (int y = 0; y < memory::mode_height; ++y)
        for (int x = 0; x < memory::mode_width; ++x) {
            size_t at = size_t(y) * memory::mode_width + size_t(x);
            if (!same_colour(before.colours[a[at]], after.colours[b[at]]))
                changed.add(area{x, y, x + 1, y + 1});
        }
    return changed;
}

int write_bytes(GifFileType* gif, const GifByteType* data, int length) {
    // UserData is the vector given to EGifOpen; every byte is taken, so the full length is
    // returned.
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

struct colour_map {
    // A table of a power of two entries, at least 2, as GIF wants; the rest stay black.
    explicit colour_map(const std::vector<GifColorType>& colours) {
        // Rounds up to a power of two: 5 colours go 2, 4, 8, leaving three black entries; no
        // colours give a table of 2.
        int size = 2;
        while (size < int(colours.size()))
            size *= 2;
        std::vector<GifColorType> table(size_t(size), GifColorType{0, 0, 0});
        std::copy(colours.begin(), colours.end(), table.begin());
        map = GifMakeMapObject(size, table.data());
    }
    ~colour_map() { GifFreeMapObject(map); }
    colour_map(const colour_map&) = delete;
    colour_map& operator=(const colour_map&) = delete;
    ColorMapObject* map;
};

// sample indexes into the samples, where is the rectangle drawn, and delay_cs is in hundredths of
// a second.
struct frame {
    size_t sample;
    area where;
    int delay_cs;
};

bool put_loop_forever(GifFileType* gif) {
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                              'P', 'E', '2', '.', '0'};
    // The first sub-block is the application name, the second a loop count, which viewers read as
    // repeat for ever when it is 0.
    static const GifByteType loop[] = {1, 0, 0}; // sub-block 1: repeat count 0, for ever
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof application, application) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

std::vector<GifColorType> all_colours(const picture& shown) {
    std::vector<GifColorType> colours;
    for (const PALETTEENTRY& e : shown.colours)
        colours.push_back(GifColorType{e.peRed, e.peGreen, e.peBlue});
    return colours;
}

// A frame's pixels as codes into its colour table. After the first frame, a pixel whose colour
// did not change is transparent, so the frame carries only the colours that changed; long
// transparent runs also pack well.
struct frame_codes {
    std::vector<GifColorType> colours; // empty: the global table, codes are the indexes
    int transparent = NO_TRANSPARENT_COLOR;
    std::vector<GifPixelType> codes; // the rectangle's pixels, unscaled, row by row
};

frame_codes code_frame(const picture& shown, const picture* before, const area& where) {
    frame_codes out;
    const int width = where.right - where.left;
    const BYTE* now = shown.pixels->data();
    const BYTE* then = before ? before->pixels->data() : nullptr;
    std::vector<int> codes;
    codes.reserve(size_t(width) * size_t(where.bottom - where.top));
    std::array<int, 256> code_of{};   // per index: its code + 1, 0 while unknown
    std::array<int, 256> unchanged{}; // per index: 1 unchanged, 2 changed, 0 while unknown
    bool any_unchanged = false;
    for (int y = where.top; y < where.bottom; ++y)
        for (int x = where.left; x < where.right; ++x) {
            size_t at = size_t(y) * memory::mode_width + size_t(x);
            BYTE index = now[at];
            if (!before) {
                codes.push_back(index);
                continue;
            }
            // Over the same pixels, an index's colour changed or not everywhere at once.
            int& known = unchanged[index];
            // Within one buffer, an index's first result holds for all its pixels. With two
            // buffers the earlier index under each pixel differs, so the test is repeated per
            // pixel.
            if (then != now || known == 0)
                known = same_colour(before->colours[then[at]], shown.colours[index]) ? 1 : 2;
            if (known == 1) {
                codes.push_back(-1);
                any_unchanged = true;
                continue;
            }
            // Colours are shared by value, so two indexes with the same RGB get one code. When no
            // match is found, same equals end, so the stored code is the size before push_back:
            // the new entry's position.
            if (code_of[index] == 0) {
                const PALETTEENTRY& e = shown.colours[index];
                GifColorType c{e.peRed, e.peGreen, e.peBlue};
                auto same =
                    std::find_if(out.colours.begin(), out.colours.end(), [&](const auto& o) {
                        return o.Red == c.Red && o.Green == c.Green && o.Blue == c.Blue;
                    });
                code_of[index] = int(same - out.colours.begin()) + 1;
                if (same == out.colours.end())
                    out.colours.push_back(c);
            }
            codes.push_back(code_of[index] - 1);
        }
    if (any_unchanged) {
        if (out.colours.size() < 256) {
            // The transparent code comes just after the last colour: with 3 changed colours, codes
            // 0 to 2 are colours, 3 is transparent, and colour_map makes a table of 4.
            out.transparent = int(out.colours.size());
            out.colours.push_back(GifColorType{0, 0, 0});
        }
        // With all 256 colours in use there is no room for transparency: unchanged pixels are
        // drawn again in their own colour, which the table then holds too.
        for (size_t i = 0; i < codes.size(); ++i) {
            if (codes[i] >= 0)
                continue;
            if (out.transparent != NO_TRANSPARENT_COLOR) {
                codes[i] = out.transparent;
                continue;
            }
            // Recovers the pixel's screen position from its place in the rectangle's row-by-row
            // codes.
            size_t at = size_t(where.top + int(i) / width) * memory::mode_width +
                        size_t(where.left + int(i) % width);
            const PALETTEENTRY& e = shown.colours[now[at]];
            codes[i] = int(std::find_if(out.colours.begin(), out.colours.end(),
                                        [&](const auto& o) {
                                            return o.Red == e.peRed && o.Green == e.peGreen &&
                                                   o.Blue == e.peBlue;
                                        }) -
                           out.colours.begin());
        }
    }
    out.codes.assign(codes.begin(), codes.end());
    return out;
}

bool put_frame(GifFileType* gif, const picture& shown, const picture* before, const frame& f,
               int scale, std::vector<GifPixelType>& row) {
    frame_codes coded = code_frame(shown, before, f.where);
    GraphicsControlBlock control = {};
    // Keeps the earlier frames on screen, so transparent pixels show the unchanged picture
    // beneath.
    control.DisposalMode = DISPOSE_DO_NOT; // later frames draw over what is there
    control.UserInputFlag = false;
    control.DelayTime = f.delay_cs;
    control.TransparentColor = coded.transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK)
        return false;
    // The first frame uses the global table, which holds the whole palette.
    colour_map local(coded.colours);
    const int width = (f.where.right - f.where.left) * scale;
    const int height = (f.where.bottom - f.where.top) * scale;
    // The first frame passes no local table and uses the global one. Position and size are
    // multiplied by the scale.
    if (EGifPutImageDesc(gif, f.where.left * scale, f.where.top * scale, width, height, false,
                         before ? local.map : nullptr) != GIF_OK)
        return false;
    row.resize(size_t(width));
    const int source_width = f.where.right - f.where.left;
    for (int y = 0; y < height; ++y) {
        // Each source row and pixel repeats scale times: at scale 2, output row 5 reads source row
        // 2.
        const GifPixelType* source = coded.codes.data() + size_t(y / scale) * size_t(source_width);
        for (int x = 0; x < width; ++x)
            row[size_t(x)] = source[x / scale];
        if (EGifPutLine(gif, row.data(), width) != GIF_OK)
            return false;
    }
    return true;
}

} // namespace

bool EncodeGif(const std::vector<sample>& samples, DWORD end_ms, int scale,
               const std::string& title, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    // Every sample needs a pixel buffer, because the comparisons below dereference it.
    if (samples.empty() || !samples.front().shown.pixels) {
        error = "no picture";
        return false;
    }
    for (const sample& s : samples)
        if (!s.shown.pixels) {
            error = "no picture";
            return false;
        }

    // One frame per sample whose picture differs from the one on show.
    index_areas areas;
    // Frame 0 is sample 0 over the whole screen.
    std::vector<frame> frames{{0, area{0, 0, memory::mode_width, memory::mode_height}, 0}};
    for (size_t i = 1; i < samples.size(); ++i) {
        // The comparison is against the picture last picked, which is what a viewer has on screen,
        // not the previous sample.
        area changed = changed_area(samples[frames.back().sample].shown, samples[i].shown, areas);
        if (!changed.empty())
            frames.push_back(frame{i, changed, 0});
    }
    for (size_t f = 0; f < frames.size(); ++f) {
        // Each frame lasts until the next frame's sample, the last until end_ms. Times 0 and 120
        // with end_ms 500 give 12 and 38 hundredths; 125 ms truncates to 12.
        DWORD until = f + 1 < frames.size() ? samples[frames[f + 1].sample].time : end_ms;
        frames[f].delay_cs = int((until - samples[frames[f].sample].time) / 10);
    }

    int code = 0;
    GifFileType* gif = EGifOpen(&out, write_bytes, &code);
    if (!gif) {
        error = GifErrorString(code);
        return false;
    }
    // Marks the output as GIF89, the version that has the extension blocks written below.
    EGifSetGifVersion(gif, true);
    colour_map global(all_colours(samples.front().shown));
    // The screen is mode_width by mode_height times scale, with the first sample's palette as the
    // global table.
    bool ok = EGifPutScreenDesc(gif, memory::mode_width * scale, memory::mode_height * scale, 8, 0,
                                global.map) == GIF_OK &&
              put_loop_forever(gif) &&
              (title.empty() || EGifPutComment(gif, title.c_str()) == GIF_OK);
    std::vector<GifPixelType> row;
    for (size_t f = 0; ok && f < frames.size(); ++f)
        ok = put_frame(gif, samples[frames[f].sample].shown,
                       f == 0 ? nullptr : &samples[frames[f - 1].sample].shown, frames[f], scale,
                       row);
    // The reason is taken from gif->Error before EGifCloseFile frees the handle.
    if (!ok)
        error = GifErrorString(gif->Error);
    // The file is always closed; its error is reported only when nothing failed earlier.
    if (EGifCloseFile(gif, &code) != GIF_OK && ok) {
        ok = false;
        error = GifErrorString(code);
    }
    if (!ok)
        out.clear();
    return ok;
}

} // namespace record
