// The tool's command line as one table: exit statuses, the one-line messages and the usage, and
// what is left in the output's folder afterwards (the output when recorded, nothing otherwise,
// never a temporary file).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tool.h"

namespace {

// status is 0 on success, 1 when the palette can't be opened but the output is still made, 2 for a
// bad command line (with the usage), and 3 when the final write fails.
struct CliCase {
    const char* name;
    std::vector<std::string> args; // "@" stands for the scratch folder, "%" for a sample palette
    int status;
    const char* err;               // words standard error must hold ("" for nothing at all)
    bool usage;                    // the usage follows on standard error
    const char* out;               // words standard output must hold ("" for nothing at all)
    std::vector<std::string> left; // the folder's names afterwards
};

// Only the row name is printed, so failure messages don't dump the argument lists.
void PrintTo(const CliCase& c, std::ostream* os) {
    *os << c.name;
}

// Matched as a substring of both standard error and standard output, so it must equal the tool's
// usage text exactly.
const char* const kUsage = "usage: quarnel-record PALETTE OUTPUT [--seconds S] [--brighter N] "
                           "[--slower N] [--scale K]";

using CommandLine = tool::InFolder<CliCase>;

TEST_P(CommandLine, StatusMessagesAndWhatIsLeft) {
    const CliCase& c = GetParam();
    // An output that names a folder: the picture is made, the last step fails.
    ASSERT_EQ(mkdir((folder + "/taken.png").c_str(), 0755), 0);
    std::vector<std::string> args;
    for (std::string a : c.args) {
        // Only the first "@" is replaced, so "@/b.png" becomes an absolute path inside the scratch
        // folder.
        if (a.find('@') != std::string::npos)
            a.replace(a.find('@'), 1, folder);
        // Only an argument that is exactly "%" is swapped for the sample palette.
        if (a == "%")
            a = tool::Sample("rainbow.pal");
        args.push_back(a);
    }
    tool::Result run = tool::Run(args, folder);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (*c.err) {
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        // The message is one line, then the usage when there is one.
        EXPECT_EQ(run.err.rfind("quarnel-record: ", 0), 0u) << run.err;
        // This is the text up to the first newline, or all of it when there is none.
        std::string first_line = run.err.substr(0, run.err.find('\n'));
        EXPECT_NE(first_line.find(c.err), std::string::npos) << run.err;
    } else {
        EXPECT_EQ(run.err, "");
    }
    // The usage must appear on standard error exactly when the row says so; the help rows expect
    // it on standard output, so they set usage false.
    EXPECT_EQ(run.err.find(kUsage) == std::string::npos ? false : true, c.usage) << run.err;
    if (*c.out)
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    else
        EXPECT_EQ(run.out, "");
    // The row's names plus taken.png, sorted, so ListDir must list them in that same sorted order.
    // A relative output such as a.png lands in the scratch folder, as these lists show.
    std::vector<std::string> want = c.left;
    want.push_back("taken.png");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ListDir(folder), want);
}

const CliCase kCases[] = {
    {"Recorded", {"%", "a.png"}, 0, "", false, "", {"a.png"}},
    {"RecordedAnimation", {"%", "a.gif", "--seconds", "0.5"}, 0, "", false, "", {"a.gif"}},
    {"OptionsFirstAndWithEquals",
     {"--scale=2", "--seconds=0.1", "%", "a.GIF"},
     0,
     "",
     false,
     "",
     {"a.GIF"}},
    {"AbsoluteOutput", {"%", "@/b.png", "--brighter", "3"}, 0, "", false, "", {"b.png"}},
    {"MissingPaletteFile",
     {"@/nothing.pal", "a.png"},
     1,
     "quarnel-record: Tintrel: Warning: Unable open input file Only animated colors will be shown",
     false,
     "",
     {"a.png"}},
    {"PaletteIsAFolder",
     {"@", "a.gif", "--seconds", "0.2"},
     1,
     "Unable open input file",
     false,
     "",
     {"a.gif"}},
    {"Help", {"--help"}, 0, "", false, kUsage, {}},
    {"HelpAmongOthers", {"%", "--help", "x.bmp"}, 0, "", false, kUsage, {}},
    {"NoArguments", {}, 2, "no palette file and no output given", true, "", {}},
    {"NoOutput", {"%"}, 2, "no output given", true, "", {}},
    {"ThreeNames",
     {"%", "a.png", "b.png"},
     2,
     "one palette file and one output only",
     true,
     "",
     {}},
    {"UnknownOption", {"%", "a.png", "--fast"}, 2, "unknown option '--fast'", true, "", {}},
    {"ShortUnknownOption", {"-s", "1", "%", "a.png"}, 2, "unknown option '-s'", true, "", {}},
    {"OptionWithoutNumber", {"%", "a.png", "--scale"}, 2, "'--scale' needs a number", true, "", {}},
    {"SecondsNotANumber",
     {"%", "a.png", "--seconds", "soon"},
     2,
     "bad number for --seconds",
     true,
     "",
     {}},
    {"NegativeSeconds",
     {"%", "a.png", "--seconds", "-1"},
     2,
     "bad number for --seconds",
     true,
     "",
     {}},
    {"TooManyDecimals",
     {"%", "a.png", "--seconds", "0.0005"},
     2,
     "bad number for --seconds",
     true,
     "",
     {}},
    {"TooLong",
     {"%", "a.png", "--seconds", "600.001"},
     2,
     "bad number for --seconds",
     true,
     "",
     {}},
    {"GifOffTheSampleGrid",
     {"%", "a.gif", "--seconds", "0.03"},
     2,
     "bad number for --seconds",
     true,
     "",
     {}},
    {"GifOfNoLength",
     {"%", "a.gif", "--seconds", "0"},
     2,
     "bad number for --seconds",
     true,
     "",
     {}},
    {"ScaleZero", {"%", "a.png", "--scale", "0"}, 2, "bad number for --scale", true, "", {}},
    {"ScaleNine", {"%", "a.png", "--scale", "9"}, 2, "bad number for --scale", true, "", {}},
    {"BrighterFraction",
     {"%", "a.png", "--brighter", "1.5"},
     2,
     "bad number for --brighter",
     true,
     "",
     {}},
    {"SlowerNegative", {"%", "a.png", "--slower=-2"}, 2, "bad number for --slower", true, "", {}},
    {"SlowerHuge",
     {"%", "a.png", "--slower", "99999999999"},
     2,
     "bad number for --slower",
     true,
     "",
     {}},
    {"OtherType", {"%", "a.bmp"}, 2, "the output must end in .png or .gif", true, "", {}},
    {"NoType", {"%", "png"}, 2, "the output must end in .png or .gif", true, "", {}},
    {"MissingFolder",
     {"%", "@/no/such/a.png"},
     2,
     "the output folder does not exist",
     true,
     "",
     {}},
    {"FolderIsAFile", {"%", "%/a.png"}, 2, "the output folder does not exist", true, "", {}},
    // Not even root may make a file in /proc.
    {"UnwritableFolder",
     {"%", "/proc/a.png"},
     2,
     "the output folder cannot be written",
     true,
     "",
     {}},
    {"RenameFails", {"%", "taken.png"}, 3, "cannot write 'taken.png'", false, "", {}},
};

// The generator turns each row's name into the test name, so row names must be unique and contain
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Record, CommandLine, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
