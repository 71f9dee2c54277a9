// A path's head (up to its last separator) and name, for every system a name can come from.
#include <gtest/gtest.h>

#include "formats/path.h"

namespace {

struct PathCase {
    const char* path;
    const char* separators; // nullptr: the default, both slashes
    const char* head;
    const char* name;
};

const PathCase cases[] = {
    {"a.gpl", nullptr, "", "a.gpl"},
    {"dir/a.gpl", nullptr, "dir/", "a.gpl"},
    {"/a.gpl", nullptr, "/", "a.gpl"},
    {"/usr/share/a.b.gpl", nullptr, "/usr/share/", "a.b.gpl"},
    {"C:\\Palettes\\a.gpl", nullptr, "C:\\Palettes\\", "a.gpl"},
    {"mixed\\dir/a.gpl", nullptr, "mixed\\dir/", "a.gpl"},
    {"mixed/dir\\a.gpl", nullptr, "mixed/dir\\", "a.gpl"},
    {"dir/", nullptr, "dir/", ""},
    {"", nullptr, "", ""},
    // On POSIX a backslash is part of a name.
    {"dir/back\\slash.pal", "/", "dir/", "back\\slash.pal"},
    {"back\\slash.pal", "/", "", "back\\slash.pal"},
    // Windows: a drive's colon ends the head too.
    {"C:a.pal", "/\\:", "C:", "a.pal"},
    {"C:\\a.pal", "/\\:", "C:\\", "a.pal"},
};

TEST(SplitPath, HeadAndName) {
    for (const PathCase& c : cases) {
        formats::path_parts parts =
            c.separators ? formats::split_path(c.path, c.separators) : formats::split_path(c.path);
        EXPECT_EQ(parts.head, c.head) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        // Nothing is lost or added: the two parts are the path.
        EXPECT_EQ(std::string(parts.head) + std::string(parts.name), c.path);
    }
}

struct BaseCase {
    const char* path;
    const char* base;
};

// What a written palette is named after its input: the name without its last extension.
const BaseCase base_cases[] = {
    {"Bears.gpl", "Bears"},
    {"dir/Bears.gpl", "Bears"},
    {"C:\\Palettes\\Bears.gpl", "Bears"},
    {"a.b.gpl", "a.b"},
    {"noext", "noext"},
    {".pal", ".pal"},
    {"..pal", "."},
    {"dir.d/noext", "noext"},
    {"trailing.", "trailing"},
    {"dir/", ""},
    {"", ""},
};

TEST(BaseName, WithoutTheLastExtension) {
    for (const BaseCase& c : base_cases)
        EXPECT_EQ(formats::base_name(c.path), c.base) << c.path;
}

} // namespace
