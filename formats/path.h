// A path split into the part up to its last separator and the name after it. Header-only and
// without I/O, so the formats, the tools and the browser build share it.
#pragma once

#include <string_view>

namespace formats {

struct path_parts {
    std::string_view head; // up to and including the last separator; empty when there is none
    std::string_view name; // the rest: the file's own name, empty when the path ends in one
};

// Splits at the last of the separators. Both slashes by default, as a name may come from any
// system (Windows, a browser, a command line); a POSIX file name may hold '\', so code that opens
// files there gives "/" alone, and Windows code adds the drive's ':'.
constexpr path_parts split_path(std::string_view path, std::string_view separators = "/\\") {
    size_t cut = path.find_last_of(separators);
    if (cut == std::string_view::npos)
        return {{}, path};
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

// The file's own name without its last extension ("dir/Bears.gpl" gives "Bears"); a name whose
// only dot is its first character (".pal") is kept whole. A palette written from a file that
// names none is named this.
constexpr std::string_view base_name(std::string_view path) {
    std::string_view name = split_path(path).name;
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace formats
