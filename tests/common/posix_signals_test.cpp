// The signal helpers the tools and the layer share: a handler only where the signal is not
// ignored, errno as the interrupted code left it, and a signal ignored for a while and put back.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "platform/posix_signals.h"

namespace {

volatile sig_atomic_t first_ran = 0, second_ran = 0;

// Handlers whose own calls fail, as a kill of a process gone or a write to a full pipe do.
void first(int) {
    first_ran = first_ran + 1;
    errno = ESRCH;
}
void second(int) {
    second_ran = second_ran + 1;
    errno = EAGAIN;
}

class Signals : public testing::Test {
  protected:
    void SetUp() override {
        first_ran = 0;
        second_ran = 0;
        std::signal(SIGUSR1, SIG_DFL);
    }
    void TearDown() override { std::signal(SIGUSR1, SIG_DFL); }
};

TEST_F(Signals, HandlerRunsAndErrnoIsKept) {
    ASSERT_TRUE(layer::CatchUnlessIgnored<first>(SIGUSR1));
    errno = EDOM;
    ASSERT_EQ(std::raise(SIGUSR1), 0);
    EXPECT_EQ(first_ran, 1);
    EXPECT_EQ(errno, EDOM) << "the handler's errno leaked into the interrupted code";
}

TEST_F(Signals, AnIgnoredSignalStaysIgnored) {
    std::signal(SIGUSR1, SIG_IGN);
    struct sigaction previous {};
    previous.sa_handler = second; // must be left alone
    EXPECT_FALSE(layer::CatchUnlessIgnored<first>(SIGUSR1, &previous));
    EXPECT_EQ(previous.sa_handler, second);
    struct sigaction now {};
    sigaction(SIGUSR1, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    std::raise(SIGUSR1);
    EXPECT_EQ(first_ran, 0);
}

TEST_F(Signals, TheHandlerBeforeIsPutBack) {
    ASSERT_TRUE(layer::CatchUnlessIgnored<first>(SIGUSR1));
    struct sigaction previous {};
    ASSERT_TRUE(layer::CatchUnlessIgnored<second>(SIGUSR1, &previous));
    std::raise(SIGUSR1);
    EXPECT_EQ(second_ran, 1);
    EXPECT_EQ(first_ran, 0);
    layer::RestoreSignal(SIGUSR1, previous);
    errno = EDOM;
    std::raise(SIGUSR1);
    EXPECT_EQ(first_ran, 1);
    EXPECT_EQ(second_ran, 1);
    EXPECT_EQ(errno, EDOM);
}

TEST_F(Signals, IgnoredForAWhile) {
    ASSERT_TRUE(layer::CatchUnlessIgnored<first>(SIGUSR1));
    {
        layer::signal_ignored quiet(SIGUSR1);
        std::raise(SIGUSR1);
        EXPECT_EQ(first_ran, 0);
        errno = EFBIG; // a failed write's reason, read after the scope
    }
    EXPECT_EQ(errno, EFBIG);
    std::raise(SIGUSR1);
    EXPECT_EQ(first_ran, 1);
    // Already ignored: still ignored afterwards.
    std::signal(SIGUSR1, SIG_IGN);
    { layer::signal_ignored quiet(SIGUSR1); }
    struct sigaction now {};
    sigaction(SIGUSR1, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
}

} // namespace
