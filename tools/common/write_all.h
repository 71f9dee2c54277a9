// Writes a whole buffer to a POSIX descriptor, through short writes and interrupted calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tools {

// False when a write fails (errno says why) or writes nothing.
bool write_all(int fd, const uint8_t* data, size_t size);

} // namespace tools
