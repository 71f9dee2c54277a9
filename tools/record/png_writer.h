// A still as an indexed PNG: the picture's indexes with its colours as the palette, scaled by a
// whole factor (nearest-neighbour), so every pixel of index n is exactly entry n's colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/record/record_device.h"

namespace record {

// False, with libpng's reason in error, when the image could not be made.
bool EncodePng(const picture& shown, int scale, const std::string& title, std::vector<uint8_t>& out,
               std::string& error);

} // namespace record
