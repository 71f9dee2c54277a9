// --view: the viewer shown a palette of another format, through a private temporary 6-bit file.
#pragma once

#include <string>

#include "formats/palette.h"

namespace convert {

// Writes the 6-bit file to a private temporary file, runs the viewer (quarnel beside this tool,
// else on the PATH) on it, and removes the file when the viewer ends. Returns the viewer's exit
// status, or -1 with the reason in error when the file or the viewer could not be had.
int view_palette(const formats::bytes_out& six_bit_file, std::string& error);

} // namespace convert
