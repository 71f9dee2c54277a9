// A reader and a writer per format. A reader fills the palette or returns false with a one-line
// reason; it never reads outside the bytes given and trusts no count in them. A writer takes a
// palette at the format's depth (6 bits for vga, 8 for the others) and returns the file's bytes.
#pragma once

#include <optional>
#include <string>

#include "tools/convert/palette.h"

namespace convert {

bool read_vga(bytes_in in, palette& out, std::string& error);
bool read_raw(bytes_in in, palette& out, std::string& error);
bool read_act(bytes_in in, palette& out, std::string& error);
bool read_jasc(bytes_in in, palette& out, std::string& error);
bool read_riff(bytes_in in, palette& out, std::string& error);
bool read_gpl(bytes_in in, palette& out, std::string& error);
bool read_hex(bytes_in in, palette& out, std::string& error);
bool read_png(bytes_in in, palette& out, std::string& error);
bool read_gif(bytes_in in, palette& out, std::string& error);

bytes_out write_vga(const palette& p);
bytes_out write_raw(const palette& p);
bytes_out write_act(const palette& p);
bytes_out write_jasc(const palette& p);
bytes_out write_riff(const palette& p);
bytes_out write_gpl(const palette& p);
bytes_out write_hex(const palette& p);

bool read_palette(format f, bytes_in in, palette& out, std::string& error);
// Only for writable formats (not png or gif).
bytes_out write_palette(format f, const palette& p);

const char* format_name(format f);
std::optional<format> format_from_name(const std::string& name);
bool writable(format f);
int format_bits(format f); // 6 for vga, 8 for the others

// The output format an output file name implies: .gpl, .hex, .act, and .pal for the viewer's own
// file (vga); nothing for any other extension. Case does not matter.
std::optional<format> format_from_extension(const std::string& path);

// The format of a file from its content. note is set when the guess could be wrong (a 768-byte
// file that fits both vga and raw). Nothing when no format fits.
std::optional<format> detect_format(bytes_in in, std::string& note);

} // namespace convert
