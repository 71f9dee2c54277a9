#include "tools/convert/input.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <cstdio>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace convert {

#ifdef _WIN32

bool read_input(const std::string& path, formats::bytes_out& bytes, bool& cut, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    bytes.assign(input_limit + 1, 0);
    size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read '" + path + "'";
        return false;
    }
    cut = got > input_limit;
    bytes.resize(cut ? input_limit : got);
    return true;
}

#else

namespace {

// How long a pipe or device may stay silent before the tool gives up on it.
constexpr int silence_ms = 5000;

} // namespace

bool read_input(const std::string& path, formats::bytes_out& bytes, bool& cut, std::string& error) {
    // Non-blocking, so that opening a FIFO nobody writes to does not wait for a writer.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        error = "'" + path + "' is a folder, not a palette file";
        close(fd);
        return false;
    }
    bool regular = S_ISREG(info.st_mode);
    if (regular)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A FIFO opened before its writer reads as ended until the writer comes: wait for it once,
    // as for data. (Linux reports the hang-up only after a writer has come and gone.)
    bool awaiting_writer = S_ISFIFO(info.st_mode);
    bytes.assign(input_limit + 1, 0);
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n > 0) {
            got += size_t(n);
            awaiting_writer = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        bool waits = n < 0 ? errno == EAGAIN && !regular : awaiting_writer;
        if (n == 0 && !waits)
            break;
        if (waits) {
            awaiting_writer = false;
            struct pollfd wait {
                fd, POLLIN, 0
            };
            int ready = poll(&wait, 1, silence_ms);
            if (ready > 0 || (ready < 0 && errno == EINTR))
                continue;
            error = "nothing came from '" + path + "' for " + std::to_string(silence_ms / 1000) +
                    " seconds";
            close(fd);
            return false;
        }
        error = "cannot read '" + path + "': " + std::strerror(errno);
        close(fd);
        return false;
    }
    close(fd);
    cut = got > input_limit;
    bytes.resize(cut ? input_limit : got);
    return true;
}

#endif

} // namespace convert
