/*
 * Writes the buffer with WriteFile in chunks of at most 1 GiB until every byte is out; a write of
 * zero bytes stops it and reports ERROR_WRITE_FAULT.
 */
#include "tools/common/write_all.h"

#include <algorithm>
#include <windows.h>

namespace tools {

bool write_all(file_handle file, const uint8_t* data, size_t size) {
    while (size > 0) {
        // WriteFile counts in 32 bits.
        DWORD chunk = DWORD(std::min<size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr))
            return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace tools
