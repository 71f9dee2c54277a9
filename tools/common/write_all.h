// Writes a whole buffer to an open file: a descriptor on POSIX, a HANDLE on Windows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tools {

#ifdef _WIN32
using file_handle = void*; // a HANDLE
#else
using file_handle = int; // a descriptor
#endif

// Goes on through short writes and, on POSIX, interrupted calls. False when a write fails or
// writes nothing: errno (POSIX) or GetLastError (Windows) says why. Beyond a file size limit
// (ulimit -f) that is EFBIG, never a death by SIGXFSZ.
bool write_all(file_handle file, const uint8_t* data, size_t size);

} // namespace tools
