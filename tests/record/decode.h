// The tool's files read back with the libraries' own decoders: a PNG as RGB pixels, a GIF as its
// frames composed onto the screen one after another.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model.h"

namespace decode {

struct Image {
    int width = 0, height = 0;
    std::vector<model::Rgb> pixels; // row by row
};

// False with the reason in error when libpng cannot read the file.
bool Png(const std::string& path, Image& image, std::string& error);

struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    int delay_cs = 0;
    int disposal = 0;
    bool transparent = false;
    int local_colours = 0; // entries of its local colour table, 0 for none
};

struct Gif {
    int width = 0, height = 0;
    int global_colours = 0;
    bool loops_forever = false; // a NETSCAPE2.0 extension with a repeat count of 0
    std::string comment;
    std::vector<Frame> frames;
};

// Calls shown with each frame and the whole screen once it is drawn.
bool ReadGif(const std::string& path, Gif& gif, std::string& error,
             const std::function<void(const Frame&, const Image& screen)>& shown);

} // namespace decode
