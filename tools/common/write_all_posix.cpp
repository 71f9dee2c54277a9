#include "tools/common/write_all.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "platform/posix_signals.h"

namespace tools {

bool write_all(file_handle fd, const uint8_t* data, size_t size) {
    layer::signal_ignored no_death_at_the_limit(SIGXFSZ);
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO; // nothing written and no reason given: said as an I/O error
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace tools
