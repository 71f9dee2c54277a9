// The formats by name, and the dispatch to each one's reader and writer.
#include <cctype>

#include "tools/convert/formats.h"

namespace convert {
namespace {

// One row per format; a null write marks the format read-only, which writable and write_palette
// both check.
struct format_entry {
    format f;
    const char* name;
    bool (*read)(bytes_in, palette&, std::string&);
    bytes_out (*write)(const palette&); // null for the read-only formats
};

// entry indexes this array by the format's enum value, so the rows must stay in the enum's order.
const format_entry entries[] = {
    {format::vga, "vga", read_vga, write_vga},     {format::raw, "raw", read_raw, write_raw},
    {format::act, "act", read_act, write_act},     {format::jasc, "jasc", read_jasc, write_jasc},
    {format::riff, "riff", read_riff, write_riff}, {format::gpl, "gpl", read_gpl, write_gpl},
    {format::hex, "hex", read_hex, write_hex},     {format::png, "png", read_png, nullptr},
    {format::gif, "gif", read_gif, nullptr},
};

const format_entry& entry(format f) {
    return entries[size_t(f)];
}

// Casts to unsigned char first because std::tolower is undefined for negative char values.
std::string lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

bool read_palette(format f, bytes_in in, palette& out, std::string& error) {
    return entry(f).read(in, out, error);
}

bytes_out write_palette(format f, const palette& p) {
    // Read-only formats give an empty byte vector.
    return entry(f).write ? entry(f).write(p) : bytes_out{};
}

const char* format_name(format f) {
    return entry(f).name;
}

// An exact, case-sensitive match, so "GPL" finds nothing.
std::optional<format> format_from_name(const std::string& name) {
    for (const format_entry& e : entries)
        if (name == e.name)
            return e.f;
    return std::nullopt;
}

bool writable(format f) {
    return entry(f).write != nullptr;
}

// vga alone holds 6-bit components (0..63).
int format_bits(format f) {
    return f == format::vga ? 6 : 8;
}

// The dot must come after the last slash or backslash, so "out.v2/palette" yields nothing; the
// extension is lower-cased, so "Palette.GPL" yields gpl.
std::optional<format> format_from_extension(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    std::string extension = lower(path.substr(dot + 1));
    if (extension == "gpl")
        return format::gpl;
    if (extension == "hex")
        return format::hex;
    if (extension == "act")
        return format::act;
    if (extension == "pal")
        return format::vga;
    return std::nullopt;
}

} // namespace convert
