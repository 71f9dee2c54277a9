// The recording device: the program runs on a clock the device drives, with no window and no
// display. It keeps the picture of every present and hands the pictures at planned times to the
// file writers (png_writer.h, gif_writer.h).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/memory/mode.h"
#include "platform/win32.h"

namespace record {

// The screen as the viewer would show it: 640 x 480 indexes (row pitch 640), shared by every
// picture with the same bytes, and the device colour of each index.
struct picture {
    std::shared_ptr<const std::vector<BYTE>> pixels;
    std::array<PALETTEENTRY, 256> colours{};
};

// The picture at a planned time, in milliseconds after time 0.
struct sample {
    DWORD time = 0;
    picture shown;
};

// What to record: keys delivered before the first idle pass, and the times (ascending) whose
// pictures are wanted. Once the last one is taken the device closes the window.
void Plan(const std::vector<WPARAM>& keys, const std::vector<DWORD>& times);

// The pictures taken, one per planned time reached.
const std::vector<sample>& Samples();
// The title of the latest window the program made, "" before any.
const std::string& WindowTitle();
// Whether a warning box was shown (they go to standard error).
bool WarningShown();

} // namespace record
