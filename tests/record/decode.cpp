/*
 * Reads the tool's output back through libpng's simplified API and giflib, so that tests can
 * compare pixels. Png fills an Image with one model::Rgb per pixel. ReadGif loads the whole GIF at
 * once and takes the screen, colour counts, comment and looping from it. It then draws the frames
 * in order onto one screen buffer that is never cleared, and hands the caller that screen after
 * each frame.
 */
#include "decode.h"

#include <cstring>

#include <gif_lib.h>
#include <png.h>

namespace decode {

bool Png(const std::string& path, Image& image, std::string& error) {
    png_image png;
    // The simplified API wants the struct zeroed, with only version set, before begin_read.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = png.message;
        return false;
    }
    // The format has to be set before PNG_IMAGE_SIZE, which sizes the buffer from it: three bytes
    // per pixel and no alpha.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
    // A row stride of 0 asks for rows packed back to back, which the 3 * i indexing below relies
    // on.
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    image.width = int(png.width);
    image.height = int(png.height);
    image.pixels.resize(size_t(image.width) * size_t(image.height));
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = model::Rgb{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    return true;
}

bool ReadGif(const std::string& path, Gif& gif, std::string& error,
             const std::function<void(const Frame&, const Image& screen)>& shown) {
    int code = 0;
    GifFileType* file = DGifOpenFileName(path.c_str(), &code);
    if (!file) {
        error = GifErrorString(code);
        return false;
    }
    if (DGifSlurp(file) != GIF_OK) {
        error = GifErrorString(file->Error);
        DGifCloseFile(file, &code);
        return false;
    }
    gif.width = file->SWidth;
    gif.height = file->SHeight;
    gif.global_colours = file->SColorMap ? file->SColorMap->ColorCount : 0;
    // giflib files the extensions before the first image with that image.
    const ExtensionBlock* blocks =
        file->ImageCount ? file->SavedImages[0].ExtensionBlocks : nullptr;
    // When there is more than one comment block, the later one replaces the earlier.
    int count = file->ImageCount ? file->SavedImages[0].ExtensionBlockCount : 0;
    for (int e = 0; e < count; ++e) {
        const ExtensionBlock& block = blocks[e];
        if (block.Function == COMMENT_EXT_FUNC_CODE)
            gif.comment.assign(reinterpret_cast<const char*>(block.Bytes), size_t(block.ByteCount));
        // Its loop count comes in the next, continuation, block as 1 and then a little-endian
        // count, so 1, 0, 0 is a count of 0, looping for ever.
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < count) {
            const ExtensionBlock& data = blocks[e + 1];
            gif.loops_forever = data.Function == CONTINUE_EXT_FUNC_CODE && data.ByteCount == 3 &&
                                data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
        }
    }
    Image screen;
    screen.width = gif.width;
    screen.height = gif.height;
    // The screen starts black and keeps whatever earlier frames drew; disposal is read but never
    // applied, so each frame paints over the last.
    screen.pixels.assign(size_t(gif.width) * size_t(gif.height), model::Rgb{});
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& saved = file->SavedImages[i];
        Frame frame;
        frame.left = saved.ImageDesc.Left;
        frame.top = saved.ImageDesc.Top;
        frame.width = saved.ImageDesc.Width;
        frame.height = saved.ImageDesc.Height;
        GraphicsControlBlock control;
        // control is only read further down when transparent is true, and that is set only when
        // this call found a graphics control block.
        if (DGifSavedExtensionToGCB(file, i, &control) == GIF_OK) {
            frame.delay_cs = control.DelayTime;
            frame.disposal = control.DisposalMode;
            frame.transparent = control.TransparentColor != NO_TRANSPARENT_COLOR;
        }
        const ColorMapObject* map = saved.ImageDesc.ColorMap;
        frame.local_colours = map ? map->ColorCount : 0;
        if (!map)
            map = file->SColorMap;
        // The bounds check keeps every write below inside the screen buffer.
        if (!map || frame.left + frame.width > gif.width || frame.top + frame.height > gif.height) {
            error = "frame " + std::to_string(i) + " has no colours or lies outside the screen";
            DGifCloseFile(file, &code);
            return false;
        }
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                int index = saved.RasterBits[size_t(y) * size_t(frame.width) + size_t(x)];
                // A transparent index keeps the pixel drawn by earlier frames.
                if (frame.transparent && index == control.TransparentColor)
                    continue;
                // An index past the table's end is drawn with entry 0.
                const GifColorType& c = map->Colors[index < map->ColorCount ? index : 0];
                screen.pixels[size_t(frame.top + y) * size_t(gif.width) + size_t(frame.left + x)] =
                    model::Rgb{c.Red, c.Green, c.Blue};
            }
        shown(frame, screen);
        gif.frames.push_back(frame);
    }
    DGifCloseFile(file, &code);
    return true;
}

} // namespace decode
