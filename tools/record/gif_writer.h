// An animation as a looping GIF: one frame per sample whose picture differs from the previous
// one, each lasting until the next change. The first frame is the whole picture with the global
// colour table; each later one covers only the rectangle that changed, with the colours that
// changed as its local colour table and the pixels that kept theirs transparent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/record/record_device.h"

namespace record {

// Samples at times that are multiples of 10 ms, ascending, the first at 0; end_ms, after the
// last, is where the animation ends (a multiple of 10 ms). False, with giflib's reason in error,
// when the image could not be made.
bool EncodeGif(const std::vector<sample>& samples, DWORD end_ms, int scale,
               const std::string& title, std::vector<uint8_t>& out, std::string& error);

} // namespace record
