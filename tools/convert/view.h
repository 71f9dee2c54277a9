// --view: the viewer shown a palette of another format, through a private temporary 6-bit file.
#pragma once

#include <string>

#include "formats/palette.h"

namespace convert {

// Writes the 6-bit file to a private temporary file, runs the viewer (quarnel beside this tool,
// else on the PATH; on Windows only the PATH's own folders, never the current one) on it, and
// removes the file when the viewer ends. Returns the viewer's exit status, or -1 with the reason
// in error when the file or the viewer could not be had or its end could not be learnt. A viewer
// ended by a signal gives 128 plus its number, as a shell says it; on Windows an exit code that no
// status can hold (above 255, as an exception's) gives viewer_failed, and is said on stderr.
int view_palette(const formats::bytes_out& six_bit_file, std::string& error);

constexpr int viewer_failed = 255;

} // namespace convert
