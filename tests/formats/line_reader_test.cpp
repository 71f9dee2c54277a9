// The text formats' line reader: which bytes end a line, which lines there are and their numbers,
// and what it leaves out (the byte-order mark, the DOS leftovers at the very end).
#include <gtest/gtest.h>

#include "fixtures.h"
#include "formats/text.h"

namespace {

using namespace std::string_literals;

// One case: the file's text and the lines the reader must yield from it, the first line being
// number 1.
struct LinesCase {
    const char* name;
    std::string file;
    std::vector<std::string> lines; // numbered from 1
};

// Lets GoogleTest name each case by its name alone instead of printing the file's bytes.
void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

class LineReader : public testing::TestWithParam<LinesCase> {};

// Each line's number must be one more than the lines seen before it, so blank lines are counted
// too, and a call made after the end must still say there is nothing.
TEST_P(LineReader, YieldsEachLineWithItsNumber) {
    const LinesCase& c = GetParam();
    formats::bytes_out file = fixtures::bytes(c.file);
    formats::line_reader lines = formats::read_lines(file);
    std::vector<std::string> got;
    formats::text_line line;
    while (formats::next_line(lines, line)) {
        EXPECT_EQ(line.number, got.size() + 1);
        got.emplace_back(line.text);
    }
    EXPECT_EQ(got, c.lines);
    EXPECT_FALSE(formats::next_line(lines, line)) << "nothing after the end";
}

// A "\r\n" or "\n\r" pair is one line end, so "a\r\n\rb" is an end, then a blank line, then "b".
// Ctrl-Z and NUL bytes are dropped only at the very end of the file, and the byte-order mark only
// at its start. Inside a line, or before a line end, they stay in the text. The "s" suffix keeps
// NULs inside the string; without it the literal would stop at the first one.
INSTANTIATE_TEST_SUITE_P(
    Ends, LineReader,
    testing::Values(
        LinesCase{"Empty", "", {}}, LinesCase{"OneWithoutEnd", "a", {"a"}},
        LinesCase{"Lf", "a\nb\n", {"a", "b"}}, LinesCase{"Cr", "a\rb\r", {"a", "b"}},
        LinesCase{"Crlf", "a\r\nb\r\n", {"a", "b"}}, LinesCase{"Lfcr", "a\n\rb\n\r", {"a", "b"}},
        LinesCase{"OnlyALineEnd", "\n", {""}}, LinesCase{"BlankLf", "a\n\nb", {"a", "", "b"}},
        LinesCase{"BlankCr", "a\r\rb", {"a", "", "b"}},
        LinesCase{"BlankCrlf", "a\r\n\r\nb", {"a", "", "b"}},
        LinesCase{"BlankLfcr", "a\n\r\n\rb", {"a", "", "b"}},
        LinesCase{"TwoBlankCrlf", "a\r\n\r\n\r\nb\r\n", {"a", "", "", "b"}},
        LinesCase{"Mixed", "a\rb\nc\r\nd\n\re", {"a", "b", "c", "d", "e"}},
        LinesCase{"CrlfThenCr", "a\r\n\rb", {"a", "", "b"}},
        LinesCase{"BlanksKept", " a \t\n", {" a \t"}},
        LinesCase{"Bom",
                  "\xEF\xBB\xBF"
                  "a\nb",
                  {"a", "b"}},
        LinesCase{"BomOnly", "\xEF\xBB\xBF", {}},
        LinesCase{"BomNotAtStartKept", "a\n\xEF\xBB\xBF", {"a", "\xEF\xBB\xBF"}},
        LinesCase{"CtrlZ", "a\r\n\x1A", {"a"}}, LinesCase{"CtrlZWithoutLineEnd", "a\x1A", {"a"}},
        LinesCase{"Nuls", "a\n\0\0\0"s, {"a"}},
        LinesCase{"CtrlZAndNulsMixed", "a\n\x1A\0\x1A\0"s, {"a"}},
        LinesCase{"OnlyLeftovers", "\x1A\0"s, {}},
        LinesCase{"CtrlZInsideKept", "a\n\x1A\nb", {"a", "\x1A", "b"}},
        LinesCase{"NulInsideKept", "a\0b\n\0\nc"s, {"a\0b"s, "\0"s, "c"}},
        LinesCase{"LeftoversBeforeLineEndKept", "a\x1A\n", {"a\x1A"}}));

TEST(LineReader, FilledLinesAreTrimmedAndSkipBlankOnes) {
    formats::bytes_out file = fixtures::bytes("\n \t\r\n  a b \t\n\n\tc\n \n");
    formats::line_reader lines = formats::read_lines(file);
    formats::text_line line;
    ASSERT_TRUE(formats::next_filled_line(lines, line));
    EXPECT_EQ(line.number, 3u);
    EXPECT_EQ(line.text, "a b");
    ASSERT_TRUE(formats::next_filled_line(lines, line));
    EXPECT_EQ(line.number, 5u);
    EXPECT_EQ(line.text, "c");
    EXPECT_FALSE(formats::next_filled_line(lines, line));
}

// Fields are split on spaces and tabs. Only as many are kept as the array holds, but all are
// counted: "1", "2", "3", "Sky" and "blue" make 5, of which 3 are kept.
TEST(SplitFields, KeepsTheFirstAndCountsAll) {
    std::string_view first[3];
    EXPECT_EQ(formats::split_fields("  1\t2  3 Sky blue ", first), 5u);
    EXPECT_EQ(first[0], "1");
    EXPECT_EQ(first[1], "2");
    EXPECT_EQ(first[2], "3");
    EXPECT_EQ(formats::split_fields(" \t ", first), 0u);
    std::string_view one[1];
    EXPECT_EQ(formats::split_fields("x y", one), 2u);
    EXPECT_EQ(one[0], "x");
}

} // namespace
