// The text readers and detection spend nothing per line: a large file that is not their format is
// refused after its first line that is not blank, and one that is theirs costs no more than the
// 256 colours kept. Counted by the test binary's own operator new (allocation_probe.h).
#include <gtest/gtest.h>

#include "allocation_probe.h"
#include "fixtures.h"
#include "formats/decision.h"

namespace {

using formats::format;

struct spent {
    size_t allocations = 0;
    size_t bytes = 0;
};

template <class Work> spent spending(Work work) {
    allocation_probe::scope probe;
    work();
    return {probe.count(), probe.total()};
}

// A refusal builds its message and nothing else: a few small strings.
constexpr size_t message_allocations = 16;
constexpr size_t message_bytes = 2048;

const format text_formats[] = {format::jasc, format::gpl, format::hex, format::txt};

struct LargeCase {
    const char* name;
    formats::bytes_out file;
};

void PrintTo(const LargeCase& c, std::ostream* os) {
    *os << c.name;
}

// first, then count lines, then last.
formats::bytes_out repeated(const std::string& first, const std::string& line, size_t count,
                            const std::string& last = "") {
    std::string text = first;
    text.reserve(first.size() + line.size() * count + last.size());
    for (size_t i = 0; i < count; ++i)
        text += line;
    return fixtures::bytes(text + last);
}

class LargeFile : public testing::TestWithParam<LargeCase> {};

TEST_P(LargeFile, EveryTextReaderRefusesItWithoutSpendingPerLine) {
    const LargeCase& c = GetParam();
    for (format f : text_formats) {
        formats::palette p;
        std::string error;
        bool read = true;
        spent s = spending([&] { read = formats::read_palette(f, c.file, p, error); });
        EXPECT_FALSE(read) << formats::format_name(f);
        EXPECT_FALSE(error.empty());
        EXPECT_LE(s.allocations, message_allocations) << formats::format_name(f) << ": " << error;
        EXPECT_LE(s.bytes, message_bytes) << formats::format_name(f) << ": " << error;
    }
}

TEST_P(LargeFile, DetectionFindsNoFormatWithoutAllocating) {
    const LargeCase& c = GetParam();
    std::string note;
    std::optional<format> found;
    spent s = spending([&] { found = formats::detect_format(c.file, "", note); });
    EXPECT_EQ(found, std::nullopt);
    EXPECT_EQ(s.allocations, 0u);
}

// What the page and the command line call: the file is not a palette, and saying so is cheap.
TEST_P(LargeFile, TheDecisionSpendsNothingPerLine) {
    const LargeCase& c = GetParam();
    formats::reading r;
    std::string reason;
    formats::refusal why = formats::refusal::none;
    bool read = true;
    spent s = spending([&] {
        read = formats::read_file({"big.txt", c.file, false, nullptr}, {}, r, reason, why);
    });
    EXPECT_FALSE(read);
    EXPECT_EQ(why, formats::refusal::unknown) << reason;
    EXPECT_LE(s.allocations, message_allocations);
    EXPECT_LE(s.bytes, message_bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Text, LargeFile,
    testing::Values(
        LargeCase{"BlankLines300K", repeated("", "\n", 300 << 10)},
        LargeCase{"BlankCrlfLinesWithBlanks300K", repeated("", " \t\r\n\r\n", 50 << 10)},
        LargeCase{"BlankLinesThenCtrlZ300K", repeated("", "\n\r", 150 << 10, "\x1A")},
        LargeCase{"FirstLineNotAColour4M", repeated("hello, world\n", "ff0000\n", 599000)},
        LargeCase{"FirstLineAfterBlanksNotAColour4M",
                  repeated("\n\n  JASC-PAL?\r\n", "FF000000\r\n", 419000)}));

// A file that is a reader's own costs the colours kept, not a thing per line: 60,000 colour lines
// in each format, behind a header where the format has one.
TEST(LargeFile, ColourLinesCostNoMoreThanTheColoursKept) {
    constexpr size_t lines = 60000;
    std::pair<format, formats::bytes_out> files[] = {
        {format::jasc, repeated("JASC-PAL\r\n0100\r\n60000\r\n", "1 2 3\r\n", lines)},
        {format::gpl, repeated("GIMP Palette\nName: big\n", "  1   2   3\tIndex\n", lines)},
        {format::hex, repeated("", "#010203\n", lines)},
        {format::txt, repeated("; big\n", "80010203\n", lines)}};
    for (const auto& entry : files) {
        format f = entry.first; // not a structured binding: clang 14 cannot capture one
        const formats::bytes_out& file = entry.second;
        formats::palette p;
        std::string error;
        bool read = false;
        spent s = spending([&] { read = formats::read_palette(f, file, p, error); });
        ASSERT_TRUE(read) << formats::format_name(f) << ": " << error;
        EXPECT_EQ(p.found, lines) << formats::format_name(f);
        EXPECT_EQ(p.colours.size(), 256u);
        // The colours grow to 256 by doubling, and are copied out once; a name and a note.
        EXPECT_LE(s.allocations, 32u) << formats::format_name(f);
        EXPECT_LE(s.bytes, 16u << 10) << formats::format_name(f);
    }
}

} // namespace
