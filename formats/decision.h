// The one decision of what a file a user opens is, and what the viewer must be given for it. The
// converter's command line, its --view and the browser page all come here, so they cannot differ.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/depth.h"
#include "formats/image.h"
#include "formats/palette.h"

namespace formats {

// No more than this is read of any file: a palette is small. A larger file is refused whole, but
// for a PNG's or GIF's table, which comes before the image data.
constexpr size_t input_limit = size_t(4) << 20;

// The file as a front end hands it over: its name (may be empty; only the extension is used), its
// first bytes, and cut when the file held more than input_limit bytes.
struct file_in {
    std::string_view name;
    bytes_in bytes;
    bool cut = false;
    const image_decoder* decode = nullptr; // for a strip's pixels; none refuses a strip
};

struct reading {
    palette p;
    format from = format::vga;
    std::string guess; // said when the format was guessed and the guess could be wrong
};

enum class refusal { none, too_large, unknown, unreadable };

// The file read as from, else as its content and name show. False with a one-line reason (no
// file name in it) and what kind of refusal it is.
bool read_file(const file_in& file, std::optional<format> from, reading& out, std::string& reason,
               refusal& why);

// What the viewer is given.
struct viewer_file {
    bool refused = false;
    refusal why = refusal::none;
    std::string reason;             // refused: why, in one line
    bool converted = false;         // else the file's own bytes, as the viewer reads them
    bytes_out bytes;                // what the viewer gets
    std::optional<format> from;     // the format it was read as, where one fits
    std::string done;               // converted: from what, in one line
    std::vector<std::string> notes; // what was guessed, assumed or lost, one line each
};

viewer_file decide_for_viewer(const file_in& file, std::optional<format> from, depth_rule rule);

} // namespace formats
