// What every image format's reader owes, checked the same way for each: it reads under an
// allocation probe, and a file cut at any length is refused or read whole, never read in part.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "allocation_probe.h"
#include "fixtures.h"

namespace image_reading {

// A reader keeps at most 256 colours and a few lines of text: anything near this is an allocation
// made from a size the file declares.
constexpr size_t allocation_bound = 16 * 1024;

struct result {
    bool read = false;
    formats::palette p;
    std::string error;
    size_t largest = 0; // the largest single allocation while reading
};

// A file a reader must refuse, and words its reason holds.
struct bad_case {
    const char* name;
    formats::bytes_out file;
    std::string error;
};

inline void PrintTo(const bad_case& c, std::ostream* os) {
    *os << c.name;
}

inline result read_probed(formats::format f, formats::bytes_in file);

// Refused with its reason, the palette left alone, nothing allocated from a size the file declares.
inline void expect_refused(formats::format f, const bad_case& c) {
    result r = read_probed(f, c.file);
    EXPECT_FALSE(r.read);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    EXPECT_EQ(r.p.colours, (std::vector<formats::colour>{{1, 2, 3}}));
    EXPECT_LE(r.largest, allocation_bound);
}

inline result read_probed(formats::format f, formats::bytes_in file) {
    result r;
    r.p.colours = {{1, 2, 3}}; // a refusal must leave it so
    allocation_probe::scope probe;
    r.read = formats::read_palette(f, file, r.p, r.error);
    r.largest = probe.largest();
    return r;
}

// Every prefix of file shorter than readable_from is refused, leaving the palette alone; every
// longer one (the rest being pixels) is read as the whole file is.
inline void expect_cut_files(formats::format f, const formats::bytes_out& file,
                             size_t readable_from) {
    result whole = read_probed(f, file);
    ASSERT_TRUE(whole.read) << whole.error;
    for (size_t length = 0; length < file.size(); ++length) {
        SCOPED_TRACE("cut to " + std::to_string(length) + " of " + std::to_string(file.size()) +
                     " bytes");
        result cut = read_probed(f, formats::bytes_in(file.data(), length));
        EXPECT_LE(cut.largest, allocation_bound);
        if (length < readable_from) {
            EXPECT_FALSE(cut.read);
            EXPECT_FALSE(cut.error.empty());
            EXPECT_EQ(cut.p.colours, (std::vector<formats::colour>{{1, 2, 3}}));
        } else {
            EXPECT_TRUE(cut.read) << cut.error;
            EXPECT_EQ(cut.p.colours, whole.p.colours);
        }
    }
}

} // namespace image_reading
