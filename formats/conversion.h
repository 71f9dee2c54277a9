// A palette written in another format: the output's bytes with what was lost or filled on the way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/depth.h"
#include "formats/palette.h"

namespace formats {

struct conversion {
    bytes_out bytes;
    std::vector<std::string> losses; // what was lost or filled, one line each
};

// The palette written as to: taken to the format's depth by rule, filled to 256 colours for the
// formats that always hold 256 (vga, raw), named name where the format has names.
conversion convert_palette(const palette& in, format to, depth_rule rule, const std::string& name);

} // namespace formats
