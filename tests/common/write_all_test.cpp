// tools::write_all on POSIX: every byte through short writes and interrupted calls, a clear errno
// when the file takes no more, and a file size limit met with EFBIG instead of SIGXFSZ.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/scratch.h"
#include "tools/common/write_all.h"

namespace {

std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    return bytes;
}

void on_usr1(int) {}

// The writer blocks on a full pipe and is interrupted there, again and again: a signal after
// some bytes went in makes write return short, one before any went in makes it fail with EINTR.
// Every byte still arrives, once and in order.
TEST(WriteAll, ThroughShortWritesAndInterruptedCalls) {
    struct sigaction action {
    }, previous{};
    action.sa_handler = on_usr1; // no SA_RESTART: a blocked write returns
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    int capacity = fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096); // a page: many turns
    ASSERT_GT(capacity, 0);

    std::vector<uint8_t> sent = pattern(size_t(capacity) * 200 + 123);
    std::atomic<bool> started{false}, done{false};
    pthread_t writer_thread{};
    bool written = false;
    int why = 0;
    std::thread writer([&] {
        writer_thread = pthread_self();
        started = true;
        written = tools::write_all(pipe_ends[1], sent.data(), sent.size());
        why = errno;
        done = true;
        close(pipe_ends[1]); // the reader's end of file, also after a failure
    });
    while (!started)
        std::this_thread::yield();
    std::vector<uint8_t> received, chunk(size_t(capacity) / 3);
    while (received.size() < sent.size()) {
        // Mostly the writer waits in write for room by now.
        if (!done)
            pthread_kill(writer_thread, SIGUSR1);
        ssize_t n = read(pipe_ends[0], chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        received.insert(received.end(), chunk.begin(), chunk.begin() + n);
    }
    writer.join();
    EXPECT_TRUE(written) << std::strerror(why);
    EXPECT_EQ(received, sent);
    close(pipe_ends[0]);
    sigaction(SIGUSR1, &previous, nullptr);
}

// A file that takes no more says why in errno.
TEST(WriteAll, FailuresSayWhy) {
    std::vector<uint8_t> bytes = pattern(100);
    struct Case {
        const char* name;
        int fd;
        int error;
    };
    std::string folder = MakeScratchDir();
    int read_only = open((folder + "/r").c_str(), O_RDONLY | O_CREAT, 0600);
    int full = open("/dev/full", O_WRONLY);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    close(pipe_ends[0]);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    for (Case c : {Case{"read-only", read_only, EBADF}, Case{"/dev/full", full, ENOSPC},
                   Case{"no reader", pipe_ends[1], EPIPE}, Case{"closed", 1000, EBADF}}) {
        errno = 0;
        EXPECT_FALSE(tools::write_all(c.fd, bytes.data(), bytes.size())) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
    // Nothing to write is done at once, even to a file that takes nothing.
    EXPECT_TRUE(tools::write_all(full, bytes.data(), 0));
    sigaction(SIGPIPE, &previous, nullptr);
    close(read_only);
    close(full);
    close(pipe_ends[1]);
    RemoveScratchDir(folder);
}

// Beyond a file size limit the bytes up to the limit are written and then write_all fails with
// EFBIG; the process lives on (SIGXFSZ would end it) and SIGXFSZ is as it was afterwards. In a
// child, so the limit stays there.
TEST(WriteAll, FileSizeLimitIsAFailureNotADeath) {
    std::string folder = MakeScratchDir();
    std::string path = folder + "/limited";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{1000, 1000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(10);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        std::vector<uint8_t> bytes = pattern(4096);
        if (tools::write_all(fd, bytes.data(), bytes.size()))
            _exit(11);
        if (errno != EFBIG)
            _exit(12);
        struct stat info;
        if (fstat(fd, &info) != 0 || info.st_size != 1000)
            _exit(13);
        struct sigaction now {};
        if (sigaction(SIGXFSZ, nullptr, &now) != 0 || now.sa_handler != SIG_DFL)
            _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: all written, 12: not EFBIG, "
                                         "13: not the bytes up to the limit, 14: SIGXFSZ changed";
    RemoveScratchDir(folder);
}

} // namespace
