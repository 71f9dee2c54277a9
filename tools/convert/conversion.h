// A whole conversion on bytes, as the tool and the browser build both need it: the input's format
// (given or found), its palette, and the output's bytes with what was lost or filled on the way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/convert/depth.h"
#include "tools/convert/palette.h"

namespace convert {

struct reading {
    palette p;
    format from = format::vga;
    std::string note; // said when the format was guessed and the guess could be wrong
};

// Reads the input as from, else as the format its content shows. False with a one-line reason.
bool read_any(bytes_in in, std::optional<format> from, reading& out, std::string& error);

struct conversion {
    bytes_out bytes;
    std::vector<std::string> losses; // what was lost or filled, one line each
};

// The palette written as to: taken to the format's depth by rule, filled to 256 colours for the
// formats that always hold 256 (vga, raw), named name where the format has names.
conversion convert_palette(const palette& in, format to, depth_rule rule, const std::string& name);

} // namespace convert
