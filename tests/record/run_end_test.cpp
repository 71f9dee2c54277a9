// How a run ends when its surroundings interfere: a signal that stops it half way, a signal that
// nohup or the shell left ignored, a file size limit, and output names as long as the system
// allows. Whatever happens, the folder holds the output or nothing, never a temporary file.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>

#include "tool.h"

namespace {

using Signals = tool::InFolder<int>;

// Starts a long animation (two minutes of it take about a second) and stops the tool while its
// temporary file is there, so whatever is sent next arrives half way.
tool::Started StartAndHalt(const std::string& folder, const tool::Conditions& conditions) {
    tool::Started run = tool::Start({tool::Sample("rainbow.pal"), "long.gif", "--seconds", "120"},
                                    folder, conditions);
    // Until the file is there or the tool has ended (its status is left for Wait).
    siginfo_t ended{};
    while (ListDir(folder).empty() &&
           waitid(P_PID, id_t(run.pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && !ended.si_pid)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kill(run.pid, SIGSTOP);
    return run;
}

void ExpectHalfWay(const std::string& folder) {
    std::vector<std::string> names = ListDir(folder);
    ASSERT_EQ(names.size(), 1u) << "the run ended before it could be stopped";
    EXPECT_EQ(names[0].rfind(".long.gif.", 0), 0u) << "hidden, beside the output: " << names[0];
}

// Ctrl+C, SIGTERM or a hang-up stops the run and takes the temporary file with it.
TEST_P(Signals, StopTheRunAndLeaveNothing) {
    int sent = GetParam();
    tool::Started run = StartAndHalt(folder, {});
    ExpectHalfWay(folder);
    kill(run.pid, sent);
    kill(run.pid, SIGCONT);
    int ended_by = 0;
    tool::Result result = tool::Wait(run, &ended_by);
    EXPECT_EQ(ended_by, sent) << "status " << result.status << ": " << result.err;
    EXPECT_EQ(ListDir(folder), std::vector<std::string>{});
}

// Under nohup, or as a background job of a script, the same signal was ignored before the tool
// started: it stays ignored and the recording is made.
TEST_P(Signals, IgnoredAtStartStayIgnored) {
    int sent = GetParam();
    tool::Started run = StartAndHalt(folder, {{sent}});
    ExpectHalfWay(folder);
    kill(run.pid, sent);
    kill(run.pid, SIGCONT);
    int ended_by = 0;
    tool::Result result = tool::Wait(run, &ended_by);
    EXPECT_EQ(ended_by, 0);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ListDir(folder), std::vector<std::string>{"long.gif"});
}

INSTANTIATE_TEST_SUITE_P(Record, Signals, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// ulimit -f: a file larger than the limit is a failed run with its reason, not a death by
// SIGXFSZ, and leaves nothing. The limits are in bytes (ulimit -f counts kilobytes).
struct LimitCase {
    const char* name;
    std::vector<std::string> args;
    long limit;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

using FileSizeLimit = tool::InFolder<LimitCase>;

TEST_P(FileSizeLimit, FailsWithItsReasonAndLeavesNothing) {
    const LimitCase& c = GetParam();
    std::vector<std::string> args{tool::Sample("rainbow.pal")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    tool::Conditions conditions;
    conditions.file_size_limit = c.limit;
    tool::Started run = tool::Start(args, folder, conditions);
    int ended_by = 0;
    tool::Result result = tool::Wait(run, &ended_by);
    EXPECT_EQ(ended_by, 0);
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_EQ(result.err, "quarnel-record: cannot write the output: File too large\n");
    EXPECT_EQ(ListDir(folder), std::vector<std::string>{});
}

const LimitCase kLimits[] = {
    {"AnimationOverEightKilobytes", {"a.gif"}, 8 * 1024},
    {"StillOverOneKilobyte", {"a.png", "--scale", "8"}, 1024},
};

INSTANTIATE_TEST_SUITE_P(Record, FileSizeLimit, testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.name); });

// The longest name a folder takes (255 bytes here) is a good output name; its temporary file
// must fit too. One byte more is a usage error that says so.
struct NameCase {
    size_t length; // of the whole name, the type included
    int status;
    const char* err;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.length << " bytes";
}

using LongNames = tool::InFolder<NameCase>;

TEST_P(LongNames, AsLongAsTheFolderTakes) {
    const NameCase& c = GetParam();
    std::string name = std::string(c.length - 4, 'n') + ".gif";
    tool::Result result =
        tool::Run({tool::Sample("rainbow.pal"), name, "--seconds", "0.1"}, folder);
    EXPECT_EQ(result.status, c.status) << result.err;
    if (*c.err) {
        EXPECT_EQ(result.err.rfind(std::string("quarnel-record: ") + c.err, 0), 0u) << result.err;
        EXPECT_EQ(ListDir(folder), std::vector<std::string>{});
    } else {
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(ListDir(folder), std::vector<std::string>{name});
    }
}

INSTANTIATE_TEST_SUITE_P(Record, LongNames,
                         testing::Values(NameCase{240, 0, ""}, NameCase{248, 0, ""},
                                         NameCase{251, 0, ""}, NameCase{255, 0, ""},
                                         NameCase{256, 2, "the output name is too long"}),
                         [](const auto& info) { return std::to_string(info.param.length); });

} // namespace
