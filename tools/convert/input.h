// The input file, read with a bound: a palette is small, so no more than input_limit bytes are
// ever read, and an input that never ends (a device, a pipe that stalls) cannot hang the tool.
#pragma once

#include <string>

#include "formats/decision.h"
#include "formats/palette.h"

namespace convert {

using formats::input_limit;

// The first input_limit bytes of the file; cut is set when there was more. False with the reason
// in error for a folder, a file that cannot be opened or read, or a pipe that stays silent.
bool read_input(const std::string& path, formats::bytes_out& bytes, bool& cut, std::string& error);

} // namespace convert
