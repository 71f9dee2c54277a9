// The formats by name, and the dispatch to each one's reader and writer.
#include <cctype>

#include "formats/formats.h"
#include "formats/path.h"

namespace formats {
namespace {

// Stands in for the strip's reader when no decoder is given, so a strip is refused with a reason.
bool read_strip_without_pixels(bytes_in, palette&, std::string& error) {
    error = "this build has no PNG decoder for a strip's pixels";
    return false;
}

struct format_entry {
    format f;
    const char* name;
    bool (*read)(bytes_in, palette&, std::string&);
    bytes_out (*write)(const palette&); // null for the read-only formats
    const char* extension;              // the output extension that chooses this writer, if any
};

// Must list every format in the enum's order, because entry() indexes by the enum's value. The
// static_assert below checks this at compile time.
constexpr format_entry entries[] = {
    {format::vga, "vga", read_vga, write_vga, "pal"},
    {format::raw, "raw", read_raw, write_raw, nullptr},
    {format::act, "act", read_act, write_act, "act"},
    {format::jasc, "jasc", read_jasc, write_jasc, nullptr},
    {format::riff, "riff", read_riff, write_riff, nullptr},
    {format::gpl, "gpl", read_gpl, write_gpl, "gpl"},
    {format::hex, "hex", read_hex, write_hex, "hex"},
    {format::txt, "txt", read_txt, write_txt, "txt"},
    {format::ase, "ase", read_ase, write_ase, "ase"},
    {format::aco, "aco", read_aco, write_aco, "aco"},
    {format::png, "png", read_png, nullptr, nullptr},
    {format::gif, "gif", read_gif, nullptr, nullptr},
    {format::strip, "strip", read_strip_without_pixels, nullptr, nullptr},
    {format::aseprite, "aseprite", read_aseprite, nullptr, nullptr},
    {format::pcx, "pcx", read_pcx, nullptr, nullptr},
    {format::bmp, "bmp", read_bmp, nullptr, nullptr},
    {format::ilbm, "ilbm", read_ilbm, nullptr, nullptr},
};

// The table is indexed by the enum's value: every format once, in the enum's order.
constexpr bool in_enum_order() {
    if (std::size(entries) != format_count)
        return false;
    for (size_t i = 0; i < std::size(entries); ++i)
        if (size_t(entries[i].f) != i)
            return false;
    return true;
}
static_assert(in_enum_order(), "the format table must list every format in the enum's order");

const format_entry& entry(format f) {
    return entries[size_t(f)];
}

} // namespace

bool read_palette(format f, bytes_in in, palette& out, std::string& error,
                  const image_decoder& decode) {
    // A strip with a decoder is decoded to pixels and then read by the strip rule. Every other
    // case goes to the table's reader, and a strip without a decoder reaches the refusing stub.
    if (f != format::strip || !decode)
        return entry(f).read(in, out, error);
    rgba_image image;
    return decode(in, image, error) && read_strip(image, out, error);
}

bytes_out write_palette(format f, const palette& p) {
    // A read-only format gives empty bytes instead of calling a null writer.
    return entry(f).write ? entry(f).write(p) : bytes_out{};
}

const char* format_name(format f) {
    return entry(f).name;
}

std::optional<format> format_from_name(const std::string& name) {
    // The match is exact and case-sensitive.
    for (const format_entry& e : entries)
        if (name == e.name)
            return e.f;
    return std::nullopt;
}

bool writable(format f) {
    return entry(f).write != nullptr;
}

int format_bits(format f) {
    return f == format::vga ? 6 : 8;
}

std::string extension_of(std::string_view path) {
    // Only the last path component is searched, so a dot in a directory name is never taken.
    std::string_view name = split_path(path).name;
    // The last dot decides, so "a.tar.gz" gives "gz", and "name." gives an empty extension.
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return "";
    std::string extension(name.substr(dot + 1));
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

std::optional<format> format_from_extension(std::string_view path) {
    std::string extension = extension_of(path);
    for (const format_entry& e : entries)
        if (e.extension && !extension.empty() && extension == e.extension)
            return e.f;
    return std::nullopt;
}

} // namespace formats
