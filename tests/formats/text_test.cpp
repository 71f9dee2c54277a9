// The text formats (jasc, gpl, hex, txt) on the line ends and leftovers real files have: CR, LF,
// CRLF and LFCR, the Ctrl-Z and NUL bytes DOS editors leave at the end, a byte-order mark, blank
// lines before the first line; and detection deciding on the same first line the readers accept.
#include <gtest/gtest.h>

#include "fixtures.h"

namespace {

using fixtures::bytes;
using formats::colour;
using formats::format;
using namespace std::string_literals;

const format text_formats[] = {format::jasc, format::gpl, format::hex, format::txt};

// Two colours, (255, 0, 7) and (10, 200, 3), in each text format, lines joined by end.
std::string two_colour_file(format f, const std::string& end) {
    switch (f) {
    case format::jasc:
        return "JASC-PAL" + end + "0100" + end + "2" + end + "255 0 7" + end + "10 200 3" + end;
    case format::gpl:
        return "GIMP Palette" + end + "Name: Two" + end + "#" + end + "255 0 7 first" + end +
               "10 200 3" + end;
    case format::hex:
        return "ff0007" + end + end + "#0AC803" + end;
    default:
        return "; two" + end + "FFFF0007" + end + "ff0ac803" + end;
    }
}

const std::vector<colour> two_colours = {{255, 0, 7}, {10, 200, 3}};

struct Ending {
    const char* name;
    std::string line_end; // between lines and after the last
    std::string tail;     // after the last line end
};

struct EndingCase {
    format f;
    Ending ending;
};

void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << formats::format_name(c.f) << c.ending.name;
}

class TextEnding : public testing::TestWithParam<EndingCase> {};

// Each format reads the same two colours whatever ends its lines or trails it, and detection
// says what it is.
TEST_P(TextEnding, ReadsTheSameColours) {
    const EndingCase& c = GetParam();
    formats::bytes_out file = bytes(two_colour_file(c.f, c.ending.line_end) + c.ending.tail);
    formats::palette p;
    std::string error, note;
    ASSERT_TRUE(formats::read_palette(c.f, file, p, error)) << error;
    EXPECT_EQ(p.colours, two_colours);
    EXPECT_EQ(p.found, 2u);
    EXPECT_EQ(formats::detect_format(file, "", note), c.f);
}

const Ending endings[] = {
    {"Lf", "\n", ""},
    {"Crlf", "\r\n", ""},
    {"Cr", "\r", ""},
    {"Lfcr", "\n\r", ""},
    {"CtrlZ", "\r\n", "\x1A"},
    {"Nuls", "\n", std::string(100, '\0')},
    {"CtrlZThenNuls", "\r\n", "\x1A" + std::string(127, '\0')},
    {"NulsThenCtrlZ", "\n\r", std::string(3, '\0') + "\x1A"},
};

std::vector<EndingCase> ending_cases() {
    std::vector<EndingCase> cases;
    for (format f : text_formats)
        for (const Ending& e : endings)
            cases.push_back({f, e});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, TextEnding, testing::ValuesIn(ending_cases()),
                         [](const testing::TestParamInfo<EndingCase>& info) {
                             return std::string(formats::format_name(info.param.f)) +
                                    info.param.ending.name;
                         });

// A last line without a line end of its own, right before the DOS leftovers, is still read.
TEST(TextEnding, LastLineWithoutEndThenLeftovers) {
    for (auto [f, file] :
         {std::pair{format::jasc, "JASC-PAL\r\n0100\r\n1\r\n9 8 7\x1A"s},
          std::pair{format::gpl, "GIMP Palette\n9 8 7\x1A\0"s},
          std::pair{format::hex, "090807\0\0"s}, std::pair{format::txt, "FF090807\x1A"s}}) {
        formats::palette p;
        std::string error;
        ASSERT_TRUE(formats::read_palette(f, bytes(file), p, error))
            << formats::format_name(f) << ": " << error;
        EXPECT_EQ(p.colours, (std::vector<colour>{{9, 8, 7}})) << formats::format_name(f);
    }
}

struct ErrorLine {
    const char* name;
    format f;
    std::string file;
    const char* error;
};

void PrintTo(const ErrorLine& c, std::ostream* os) {
    *os << c.name;
}

class TextErrorLine : public testing::TestWithParam<ErrorLine> {};

// Messages name the right line whatever ends the lines; only a Ctrl-Z or NUL at the very end is
// ignored, one anywhere else stays an error where it is.
TEST_P(TextErrorLine, NamesTheLine) {
    const ErrorLine& c = GetParam();
    formats::palette p;
    std::string error;
    EXPECT_FALSE(formats::read_palette(c.f, bytes(c.file), p, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TextErrorLine,
    testing::Values(
        ErrorLine{"JascLfcrComponent", format::jasc,
                  "JASC-PAL\n\r0100\n\r2\n\r1 2 3\n\r1 2 300\n\r", "line 5: '300' is not"},
        ErrorLine{"JascLfcrVersion", format::jasc, "JASC-PAL\n\r0200\n\r", "line 2: the JASC-PAL"},
        ErrorLine{"JascLfcrCountStillChecked", format::jasc,
                  "JASC-PAL\n\r0100\n\r3\n\r1 2 3\n\r1 2 3\n\r\x1A", "says 3 colours but holds 2"},
        ErrorLine{"JascCtrlZInsideCounts", format::jasc,
                  "JASC-PAL\r\n0100\r\n1\r\n1 2 3\r\n\x1A\r\n", "says 1 colours but holds 2"},
        ErrorLine{"JascNulInsideLine", format::jasc, "JASC-PAL\r\n0100\r\n1\r\n1 2 3\0\r\n"s,
                  "line 4: '3?'"},
        ErrorLine{"JascBlankLinesBeforeHeaderCounted", format::jasc,
                  "\r\n\r\nJASC-PAL\r\n0100\r\n1\r\n1 2 x\r\n", "line 6: 'x' is not"},
        ErrorLine{"GimpCrOnly", format::gpl, "GIMP Palette\r1 2 3\r\r4 5\r",
                  "line 4: a colour needs three components"},
        ErrorLine{"GimpLfcr", format::gpl, "GIMP Palette\n\r#\n\r\n\r1 2 x\n\r",
                  "line 4: 'x' is not"},
        ErrorLine{"GimpMixedEnds", format::gpl, "GIMP Palette\r\n1 2 3\n\r4 5 6\r7 8 9\nx\r\n",
                  "line 5: a colour needs three components: 'x'"},
        ErrorLine{"GimpNulInMiddle", format::gpl, "GIMP Palette\n1 2 3\n\0\n4 5 6\n"s,
                  "line 3: a colour needs"},
        ErrorLine{"HexNulInMiddle", format::hex, "ff0000\n\0\nff0000\n\x1A"s,
                  "line 2: '?' is not a colour"},
        ErrorLine{"HexCtrlZInMiddle", format::hex, "ff0000\n\x1A\nff0000\n", "line 2: '?'"},
        ErrorLine{"HexNulBeforeLineEnd", format::hex, "ff0000\0\n"s, "line 1: 'ff0000?'"},
        ErrorLine{"HexLfcrNumbers", format::hex, "ff0000\n\r\n\rff00\n\r", "line 3: 'ff00'"},
        ErrorLine{"TxtLfcrNumbers", format::txt, "; a\n\rFF000000\n\r\n\rFF0000\n\r",
                  "line 4: 'FF0000'"},
        ErrorLine{"TxtNulInMiddle", format::txt, "FF000000\n\0\n"s, "line 2: '?'"}));

struct FirstLine {
    const char* name;
    std::string file;
    std::optional<format> expected;
};

void PrintTo(const FirstLine& c, std::ostream* os) {
    *os << c.name;
}

class FirstLineDecides : public testing::TestWithParam<FirstLine> {};

// Detection and the readers decide on the same first line: the format detected reads the file,
// and no other text format does.
TEST_P(FirstLineDecides, DetectionAgreesWithTheReaders) {
    const FirstLine& c = GetParam();
    formats::bytes_out file = bytes(c.file);
    std::string note;
    EXPECT_EQ(formats::detect_format(file, "", note), c.expected);
    for (format f : text_formats) {
        formats::palette p;
        std::string error;
        EXPECT_EQ(formats::read_palette(f, file, p, error), c.expected == f)
            << formats::format_name(f) << ": " << error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FirstLineDecides,
    testing::Values(
        FirstLine{"Jasc", "JASC-PAL\n0100\n1\n1 2 3\n", format::jasc},
        FirstLine{"JascAfterBlankLinesAndBlanks", "\n \t\r\n  JASC-PAL \n0100\n1\n1 2 3\n",
                  format::jasc},
        FirstLine{"JascAfterBom", "\xEF\xBB\xBF\nJASC-PAL\r\n0100\r\n1\r\n1 2 3\r\n", format::jasc},
        FirstLine{"JascWithMoreOnTheLine", "JASC-PAL 2\n0100\n1\n1 2 3\n", std::nullopt},
        FirstLine{"Gimp", "GIMP Palette\n1 2 3\n", format::gpl},
        FirstLine{"GimpAfterBlankLines", "\r\n\r\n\tGIMP Palette\r\n1 2 3\r\n", format::gpl},
        FirstLine{"GimpWithMoreOnTheLine", "GIMP Palette (old)\n1 2 3\n", format::gpl},
        FirstLine{"GimpNotFirst", "# x\nGIMP Palette\n1 2 3\n", std::nullopt},
        FirstLine{"Hex", "\n\n  #010203\n", format::hex},
        FirstLine{"HexAfterBom",
                  "\xEF\xBB\xBF"
                  "010203\n",
                  format::hex},
        FirstLine{"Txt", "\n FF010203\n", format::txt},
        FirstLine{"TxtComment", ";x\nFF010203\n", format::txt},
        FirstLine{"TxtAfterBom", "\xEF\xBB\xBF; paint.net\r\nFF010203\r\n", format::txt},
        FirstLine{"TxtCommentWithTabAndLatin1", ";\tcaf\xE9\nFF010203\n", format::txt},
        FirstLine{"CommentWithControlBytes", ";\x01\x02\x03\nFF010203\n", std::nullopt},
        FirstLine{"CommentWithNul", "; a\0b\nFF010203\n"s, std::nullopt},
        FirstLine{"SevenDigits", "0102030\n", std::nullopt},
        FirstLine{"NineDigits", "FF0102030\n", std::nullopt},
        FirstLine{"HashWithEight", "#FF010203\n", std::nullopt},
        FirstLine{"OnlyBlankLines", "\n\r\n \t\n\x1A", std::nullopt},
        FirstLine{"OnlyCtrlZ", "\x1A", std::nullopt}));

// A 768-byte table can begin with byte 59, ';': its first line holds control bytes, so it is no
// paint.net comment, and the table is read as a table.
TEST(FirstLineDecides, TableBeginningWithSemicolonIsATable) {
    formats::bytes_out six = {59, 1, 2, 3, 4, 5, 10, 63, 0, 0};
    six.resize(768, 7);
    formats::bytes_out eight = {';', 200, 0, 0, 255, '\n', 'F', 'F', '0', '0', '0', '0', '0', '0'};
    eight.resize(768, 0x80);
    std::string note;
    EXPECT_EQ(formats::detect_format(six, "", note), format::vga);
    EXPECT_EQ(formats::detect_format(six, "x.act", note), format::act);
    EXPECT_EQ(formats::detect_format(eight, "", note), format::raw);
}

} // namespace
