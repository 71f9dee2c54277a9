// quarnel-convert's command line as one table: exit statuses, the one-line messages and the usage,
// and what is left in the folder afterwards (the output when converted, nothing otherwise, never a
// temporary file). Then the bytes it writes, and inputs that are not plain files.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "runner.h"
#include "formats/formats.h"

namespace {

struct CliCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* err;               // words the first line of standard error holds ("" for none)
    bool usage;                    // the usage follows on standard error
    const char* out;               // words standard output must hold ("" for nothing at all)
    std::vector<std::string> left; // the names the run adds to the folder
};

void PrintTo(const CliCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const usage_line = "usage: quarnel-convert INPUT OUTPUT [--from FORMAT]";

std::string gpl_of(size_t n, uint8_t (*r)(size_t), uint8_t (*g)(size_t), uint8_t (*b)(size_t)) {
    std::string text = "GIMP Palette\nName: test\n#\n";
    for (size_t i = 0; i < n; ++i)
        text += std::to_string(r(i)) + " " + std::to_string(g(i)) + " " + std::to_string(b(i)) +
                "\tcolour " + std::to_string(i) + "\n";
    return text;
}

// 256 colours, every component a multiple of 4: exact in 6 bits under shift.
uint8_t six_r(size_t i) {
    return uint8_t(4 * (i % 64));
}
uint8_t six_g(size_t i) {
    return uint8_t(4 * ((i * 7) % 64));
}
uint8_t six_b(size_t i) {
    return uint8_t(4 * (i / 64));
}

// An indexed PNG (colour type 3) whose PLTE is missing: its pixels are indexes into nothing. (A
// truecolour PNG has no PLTE to miss: it is a strip, whose pixels are its colours.)
std::string png_without_palette() {
    std::string sig("\x89PNG\r\n\x1A\n", 8);
    std::string ihdr("\0\0\0\x0dIHDR\0\0\0\1\0\0\0\1\x08\x03\0\0\0abcd", 25);
    std::string idat("\0\0\0\x02IDATxyabcd", 14);
    std::string iend("\0\0\0\0IENDabcd", 12);
    return sig + ihdr + idat + iend;
}

class CommandLine : public testing::TestWithParam<CliCase> {
  protected:
    void SetUp() override {
        folder = MakeScratchDir();
        runner::write_file(folder + "/six.gpl", gpl_of(256, six_r, six_g, six_b));
        runner::write_file(folder + "/small.gpl", gpl_of(16, six_r, six_g, six_b));
        runner::write_file(folder + "/big.gpl", gpl_of(300, six_r, six_g, six_b));
        runner::write_file(folder + "/close.hex", "000000\n010101\n");
        std::string vga(768, '\0'), hot;
        for (size_t i = 0; i < vga.size(); ++i)
            vga[i] = char(i % 64);
        hot = vga;
        hot[0] = char(64);
        runner::write_file(folder + "/v.bin", vga);
        runner::write_file(folder + "/hot.pal", hot);
        runner::write_file(folder + "/lie.jasc", "JASC-PAL\r\n0100\r\n100000\r\n1 2 3\r\n");
        runner::write_file(folder + "/nopal.png", png_without_palette());
        runner::write_file(folder + "/note.txt", "hello\n");
        runner::write_file(folder + "/empty.pal", "");
        mkdir((folder + "/taken.pal").c_str(), 0755);
        // A 1 GB file, sparse: it costs nothing to make, and the tool must not read it whole.
        int fd = open((folder + "/huge.pal").c_str(), O_WRONLY | O_CREAT, 0644);
        EXPECT_EQ(ftruncate(fd, off_t(1) << 30), 0);
        close(fd);
        before = ListDir(folder);
    }
    void TearDown() override { RemoveScratchDir(folder); }
    std::string folder;
    std::vector<std::string> before;
};

TEST_P(CommandLine, StatusMessagesAndWhatIsLeft) {
    const CliCase& c = GetParam();
    auto start = std::chrono::steady_clock::now();
    runner::result run = runner::run(c.args, folder);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0) << "no input may hold the tool up";
    EXPECT_EQ(run.status, c.status) << run.err;
    if (*c.err) {
        EXPECT_EQ(run.err.rfind("quarnel-convert: ", 0), 0u) << run.err;
        std::string first_line = run.err.substr(0, run.err.find('\n'));
        EXPECT_NE(first_line.find(c.err), std::string::npos) << run.err;
    } else {
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(run.err.find(usage_line) != std::string::npos, c.usage) << run.err;
    if (*c.out)
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    else
        EXPECT_EQ(run.out, "");
    std::vector<std::string> want = before;
    want.insert(want.end(), c.left.begin(), c.left.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ListDir(folder), want);
}

const CliCase cases[] = {
    // Converted, with nothing lost (0) or something lost or filled (1).
    {"GimpToVga", {"six.gpl", "out.pal"}, 0, "", false, "", {"out.pal"}},
    {"ToGivenFormat", {"six.gpl", "out.bin", "--to", "vga"}, 0, "", false, "", {"out.bin"}},
    {"OptionsFirstWithEquals",
     {"--to=jasc", "--depth=scale", "six.gpl", "o"},
     0,
     "",
     false,
     "",
     {"o"}},
    {"UpperCaseExtension", {"six.gpl", "OUT.GPL", "--name", "Mine"}, 0, "", false, "", {"OUT.GPL"}},
    {"FewColoursFillTheViewersFile",
     {"small.gpl", "out.pal"},
     1,
     "the input holds 16 colours: entries 16 to 255 are black",
     false,
     "",
     {"out.pal"}},
    {"FewColoursKeptInAHexFile", {"small.gpl", "out.hex"}, 0, "", false, "", {"out.hex"}},
    {"ColoursThatBecomeOne",
     {"close.hex", "out.pal"},
     1,
     "1 colour becomes the same as another in 6 bits (entries 0 and 1)",
     false,
     "",
     {"out.pal"}},
    {"TooManyColours",
     {"big.gpl", "out.act"},
     1,
     "the input holds 300 colours: only the first 256 are kept",
     false,
     "",
     {"out.act"}},
    {"GuessSaidWhenItCouldBeWrong",
     {"v.bin", "out.gpl"},
     0,
     "read as the viewer's 6-bit file (vga); give --from raw",
     false,
     "",
     {"out.gpl"}},
    {"VgaAbove63ToVga",
     {"hot.pal", "out.pal", "--from", "vga"},
     1,
     "1 entry has a component above 63 (0): the viewer shows such an entry black",
     false,
     "",
     {"out.pal"}},
    {"VgaAbove63ToGimp",
     {"hot.pal", "out.gpl", "--from", "vga"},
     1,
     "written black",
     false,
     "",
     {"out.gpl"}},
    {"Help", {"--help"}, 0, "", false, "usage: quarnel-convert", {}},
    {"HelpAmongOthers", {"six.gpl", "--help", "x.txt"}, 0, "", false, "--depth shift|scale", {}},
    // Usage errors: nothing written.
    {"NoArguments", {}, 2, "no input palette given", true, "", {}},
    {"NoOutput", {"six.gpl"}, 2, "no output file given", true, "", {}},
    {"ThreeNames", {"six.gpl", "a.pal", "c.pal"}, 2, "unexpected argument 'c.pal'", true, "", {}},
    {"UnknownOption", {"six.gpl", "a.pal", "--fast"}, 2, "unknown option '--fast'", true, "", {}},
    {"UnknownFormat",
     {"six.gpl", "a.pal", "--from", "pcx2"},
     2,
     "unknown format 'pcx2'",
     true,
     "",
     {}},
    {"ReadOnlyFormat",
     {"six.gpl", "a.png", "--to", "png"},
     2,
     "png can be read but not written",
     true,
     "",
     {}},
    {"UnknownExtension",
     {"six.gpl", "out.dat"},
     2,
     "cannot tell the output format from 'out.dat'",
     true,
     "",
     {}},
    {"BadDepth",
     {"six.gpl", "a.pal", "--depth", "round"},
     2,
     "--depth is shift or scale",
     true,
     "",
     {}},
    {"NameForAFormatWithout",
     {"six.gpl", "a.pal", "--name", "x"},
     2,
     "--name is for a gpl, txt or ase output only",
     true,
     "",
     {}},
    {"ViewWithAnOutput",
     {"--view", "six.gpl", "a.pal"},
     2,
     "unexpected argument 'a.pal'",
     true,
     "",
     {}},
    {"ViewWithTo",
     {"--view", "six.gpl", "--to", "gpl"},
     2,
     "--to does not go with --view",
     true,
     "",
     {}},
    {"FromTwice",
     {"six.gpl", "a.pal", "--from", "gpl", "--from=hex"},
     2,
     "--from is given twice",
     true,
     "",
     {}},
    {"OptionWithoutValue", {"six.gpl", "a.pal", "--from"}, 2, "--from needs a value", true, "", {}},
    // The input or the output failed: nothing written.
    {"MissingInput",
     {"none.gpl", "out.pal"},
     3,
     "cannot open 'none.gpl': No such file",
     false,
     "",
     {}},
    {"InputIsAFolder", {"taken.pal", "out.gpl"}, 3, "'taken.pal' is a folder", false, "", {}},
    {"EmptyInput", {"empty.pal", "out.gpl"}, 3, "the file is empty", false, "", {}},
    {"EmptyInputAsVga",
     {"empty.pal", "out.gpl", "--from", "vga"},
     3,
     "not a vga palette: a vga palette is 768 bytes; this file has 0 bytes",
     false,
     "",
     {}},
    {"EndlessInput",
     {"/dev/zero", "out.gpl"},
     3,
     "larger than a palette file can be",
     false,
     "",
     {}},
    {"HugeInput", {"huge.pal", "out.gpl"}, 3, "larger than a palette file can be", false, "", {}},
    {"CountThatLies",
     {"lie.jasc", "out.pal"},
     3,
     "cannot read 'lie.jasc': not a good jasc palette: line 3: '100000' is not a colour count",
     false,
     "",
     {}},
    {"PngWithoutPalette",
     {"nopal.png", "out.pal"},
     3,
     "no palette (PLTE) before its image data",
     false,
     "",
     {}},
    {"NotAPalette",
     {"note.txt", "out.pal"},
     3,
     "not a palette format this tool knows",
     false,
     "",
     {}},
    {"WrongFormatGiven",
     {"six.gpl", "out.pal", "--from", "jasc"},
     3,
     "not a jasc palette: not a JASC-PAL file",
     false,
     "",
     {}},
    {"OutputFolderMissing",
     {"six.gpl", "no/such/out.pal"},
     3,
     "the output folder does not exist",
     false,
     "",
     {}},
    {"OutputIsAFolder", {"six.gpl", "taken.pal"}, 3, "cannot write 'taken.pal'", false, "", {}},
    // Not even root may make a file in /proc.
    {"UnwritableFolder", {"six.gpl", "/proc/out.pal"}, 3, "cannot be written", false, "", {}},
};

INSTANTIATE_TEST_SUITE_P(Convert, CommandLine, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

formats::palette read_file(formats::format f, const std::string& path) {
    std::string text = ReadWhole(path);
    formats::palette p;
    std::string error;
    EXPECT_TRUE(formats::read_palette(f, formats::bytes_out(text.begin(), text.end()), p, error))
        << path << ": " << error;
    return p;
}

// The 6-bit file holds the GIMP palette's components divided by 4; back to GIMP's format they are
// the same colours again, under the name given.
TEST(Output, TheBytesWritten) {
    std::string folder = MakeScratchDir();
    runner::write_file(folder + "/six.gpl", gpl_of(256, six_r, six_g, six_b));
    ASSERT_EQ(runner::run({"six.gpl", "six.pal"}, folder).status, 0);
    std::string vga = ReadWhole(folder + "/six.pal");
    ASSERT_EQ(vga.size(), 768u);
    for (size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(uint8_t(vga[3 * i]), six_r(i) / 4) << i;
        EXPECT_EQ(uint8_t(vga[3 * i + 1]), six_g(i) / 4) << i;
        EXPECT_EQ(uint8_t(vga[3 * i + 2]), six_b(i) / 4) << i;
    }
    ASSERT_EQ(runner::run({"six.pal", "back.gpl", "--name", "Back again"}, folder).status, 0);
    formats::palette back = read_file(formats::format::gpl, folder + "/back.gpl");
    formats::palette first = read_file(formats::format::gpl, folder + "/six.gpl");
    EXPECT_EQ(back.colours, first.colours);
    EXPECT_EQ(back.name, "Back again");
    // The default name is the input's own, else its file name.
    ASSERT_EQ(runner::run({"six.pal", "named.gpl"}, folder).status, 0);
    EXPECT_EQ(read_file(formats::format::gpl, folder + "/named.gpl").name, "six");
    RemoveScratchDir(folder);
}

// An existing output is replaced; the output may be the input itself.
TEST(Output, ReplacesAndMayBeTheInput) {
    std::string folder = MakeScratchDir();
    runner::write_file(folder + "/p.hex", "ff0000\n00ff00\n");
    runner::write_file(folder + "/p.act", "old");
    ASSERT_EQ(runner::run({"p.hex", "p.act"}, folder).status, 0);
    EXPECT_EQ(ReadWhole(folder + "/p.act").size(), 772u);
    ASSERT_EQ(runner::run({"p.hex", "p.hex", "--to", "jasc"}, folder).status, 0);
    EXPECT_EQ(ReadWhole(folder + "/p.hex"), "JASC-PAL\r\n0100\r\n2\r\n255 0 0\r\n0 255 0\r\n");
    EXPECT_EQ(ListDir(folder), (std::vector<std::string>{"p.act", "p.hex"}));
    RemoveScratchDir(folder);
}

// Any name the folder takes can be written (the hidden temporary name is shortened to fit), and a
// file size limit ends the run with its reason and no file, not with SIGXFSZ. (The limit, 512
// bytes, leaves room for the message in the captured standard error, not for the 768-byte file.)
TEST(Output, LongNamesAndFileSizeLimits) {
    std::string folder = MakeScratchDir();
    runner::write_file(folder + "/in.hex", "ff0000\n");
    std::string long_name = std::string(247, 'n') + ".pal";
    ASSERT_EQ(long_name.size(), 251u);
    runner::result named = runner::run({"in.hex", long_name}, folder);
    EXPECT_EQ(named.status, 1) << named.err; // one colour, filled to 256
    EXPECT_EQ(ReadWhole(folder + "/" + long_name).size(), 768u);
    runner::result too_long = runner::run({"in.hex", std::string(252, 'n') + ".pal"}, folder);
    EXPECT_EQ(too_long.status, 3);
    EXPECT_NE(too_long.err.find("the output name is too long"), std::string::npos) << too_long.err;

    runner::result limited = runner::run(
        {"-c", "ulimit -f 1; exec \"$0\" \"$@\"", QUARNEL_CONVERT, "in.hex", "limited.pal"}, folder,
        "/bin/sh");
    EXPECT_EQ(limited.status, 3) << limited.err;
    EXPECT_EQ(limited.err.rfind("quarnel-convert: cannot write the output: File too large", 0), 0u)
        << limited.err;
    EXPECT_EQ(ListDir(folder), (std::vector<std::string>{"in.hex", long_name}));
    RemoveScratchDir(folder);
}

// --view ends with the viewer's own exit status, also when the tool was started with SIGCHLD
// ignored (a parent may leave it so): then the kernel reaps children at once and waitpid learns
// nothing, unless the tool puts SIGCHLD back to its default first. The viewer is a stand-in beside
// a copy of the tool, which exits as told, or with 4 when it was itself started with SIGCHLD
// ignored, which would break the viewer's own message boxes.
struct ViewStatusCase {
    const char* name;
    bool sigchld_ignored;
    const char* viewer_end; // the stand-in's last line of Python
    int status;
};

void PrintTo(const ViewStatusCase& c, std::ostream* os) {
    *os << c.name;
}

class ViewStatus : public testing::TestWithParam<ViewStatusCase> {};

TEST_P(ViewStatus, TheViewersStatusPassedOn) {
    const ViewStatusCase& c = GetParam();
    std::string folder = MakeScratchDir(), temporary = MakeScratchDir();
    mkdir((folder + "/bin").c_str(), 0755);
    std::filesystem::copy_file(QUARNEL_CONVERT, folder + "/bin/quarnel-convert");
    // Python leaves SIGCHLD as it found it (a shell would set its own handler first).
    runner::write_file(folder + "/bin/quarnel",
                       std::string("#!/usr/bin/python3\n"
                                   "import os, signal, sys\n"
                                   "if signal.getsignal(signal.SIGCHLD) == signal.SIG_IGN:\n"
                                   "    sys.exit(4)\n"
                                   "if os.path.getsize(sys.argv[1]) != 768:\n"
                                   "    sys.exit(5)\n") +
                           c.viewer_end + "\n");
    chmod((folder + "/bin/quarnel").c_str(), 0755);
    runner::write_file(folder + "/six.gpl", gpl_of(256, six_r, six_g, six_b));
    // No display: a failure's box could not hold the run up.
    std::vector<std::string> args{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
    if (c.sigchld_ignored)
        args.push_back("--ignore-signal=CHLD");
    args.insert(args.end(),
                {"TMPDIR=" + temporary, folder + "/bin/quarnel-convert", "--view", "six.gpl"});
    runner::result run = runner::run(args, folder, "/usr/bin/env");
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err, "") << "nothing lost on the way, nothing to say";
    EXPECT_EQ(ListDir(temporary), std::vector<std::string>{}) << "the temporary file is left";
    RemoveScratchDir(temporary);
    RemoveScratchDir(folder);
}

INSTANTIATE_TEST_SUITE_P(
    View, ViewStatus,
    testing::Values(ViewStatusCase{"Exits3", false, "sys.exit(3)", 3},
                    ViewStatusCase{"Exits3WithSigchldIgnored", true, "sys.exit(3)", 3},
                    ViewStatusCase{"Exits0WithSigchldIgnored", true, "sys.exit(0)", 0},
                    ViewStatusCase{"Killed", false, "os.kill(os.getpid(), signal.SIGKILL)",
                                   128 + SIGKILL},
                    ViewStatusCase{"KilledWithSigchldIgnored", true,
                                   "os.kill(os.getpid(), signal.SIGKILL)", 128 + SIGKILL}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO is read to its end, whether its writer comes before or after the tool opens it (so
// process substitution and named pipes work); one whose writer never comes or stays silent is
// given up after a while instead of holding the tool for ever, and one whose writer leaves
// without a byte is an empty input.
struct FifoCase {
    const char* name;
    int writer_delay_ms; // before the writer opens; -1: no writer at all
    const char* text;    // what it writes, nullptr to hold the FIFO open silently for 6 s
    int status;
    const char* err;
    double seconds_at_least, seconds_below;
};

void PrintTo(const FifoCase& c, std::ostream* os) {
    *os << c.name;
}

class Fifo : public testing::TestWithParam<FifoCase> {};

TEST_P(Fifo, ReadButNeverWaitedOnForEver) {
    const FifoCase& c = GetParam();
    std::string folder = MakeScratchDir();
    std::string fifo = folder + "/in.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::thread writer([&] {
        if (c.writer_delay_ms < 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(c.writer_delay_ms));
        // Opening for writing waits for the tool, the reader; O_NONBLOCK would fail without one.
        int fd = open(fifo.c_str(), O_WRONLY);
        if (c.text) {
            std::string text = c.text;
            EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(6));
        }
        close(fd);
    });
    auto start = std::chrono::steady_clock::now();
    runner::result run = runner::run({"in.fifo", "out.hex"}, folder);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (c.writer_delay_ms >= 0 && run.status != 0) {
        // A writer still waiting for a reader is let go.
        int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        writer.join();
        close(fd);
    } else {
        writer.join();
    }
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_GE(seconds, c.seconds_at_least);
    EXPECT_LT(seconds, c.seconds_below);
    std::vector<std::string> left{"in.fifo"};
    if (c.status == 0) {
        left.push_back("out.hex");
        EXPECT_EQ(ReadWhole(folder + "/out.hex"), "010203\n");
    }
    EXPECT_EQ(ListDir(folder), left);
    RemoveScratchDir(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Input, Fifo,
    testing::Values(FifoCase{"WriterFirst", 0, "GIMP Palette\n1 2 3\n", 0, "", 0, 3},
                    FifoCase{"WriterAfterTheTool", 700, "GIMP Palette\n1 2 3\n", 0, "", 0.6, 3},
                    FifoCase{"WriterLeavesWithoutAByte", 300, "", 3, "the file is empty", 0.2, 3},
                    FifoCase{"NoWriter", -1, nullptr, 3,
                             "nothing came from 'in.fifo' for 5 seconds", 4.9, 6.5},
                    FifoCase{"SilentWriter", 0, nullptr, 3,
                             "nothing came from 'in.fifo' for 5 seconds", 4.9, 6.5}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
