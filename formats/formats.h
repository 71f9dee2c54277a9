// A reader and a writer per format. A reader fills the palette or returns false with a one-line
// reason; it never reads outside the bytes given and trusts no count in them. A writer takes a
// palette at the format's depth (6 bits for vga, 8 for the others) and returns the file's bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/image.h"
#include "formats/palette.h"

namespace formats {

bool read_vga(bytes_in in, palette& out, std::string& error);
bool read_raw(bytes_in in, palette& out, std::string& error);
bool read_act(bytes_in in, palette& out, std::string& error);
bool read_jasc(bytes_in in, palette& out, std::string& error);
bool read_riff(bytes_in in, palette& out, std::string& error);
bool read_gpl(bytes_in in, palette& out, std::string& error);
bool read_hex(bytes_in in, palette& out, std::string& error);
bool read_png(bytes_in in, palette& out, std::string& error);
bool read_gif(bytes_in in, palette& out, std::string& error);
bool read_txt(bytes_in in, palette& out, std::string& error);
bool read_ase(bytes_in in, palette& out, std::string& error);
bool read_aco(bytes_in in, palette& out, std::string& error);
bool read_aseprite(bytes_in in, palette& out, std::string& error);
bool read_pcx(bytes_in in, palette& out, std::string& error);
bool read_bmp(bytes_in in, palette& out, std::string& error);
bool read_ilbm(bytes_in in, palette& out, std::string& error);
// The strip rule on decoded pixels (a strip's reader proper is read_palette with a decoder).
bool read_strip(const rgba_image& image, palette& out, std::string& error);

bytes_out write_vga(const palette& p);
bytes_out write_raw(const palette& p);
bytes_out write_act(const palette& p);
bytes_out write_jasc(const palette& p);
bytes_out write_riff(const palette& p);
bytes_out write_gpl(const palette& p);
bytes_out write_hex(const palette& p);
bytes_out write_txt(const palette& p);
bytes_out write_ase(const palette& p);
bytes_out write_aco(const palette& p);

// A strip needs decode for its pixels; without one it is refused with a reason.
bool read_palette(format f, bytes_in in, palette& out, std::string& error,
                  const image_decoder& decode = {});
// Only for writable formats.
bytes_out write_palette(format f, const palette& p);

const char* format_name(format f);
std::optional<format> format_from_name(const std::string& name);
bool writable(format f);
int format_bits(format f); // 6 for vga, 8 for the others

// The output format an output file name implies: .gpl, .hex, .act, .txt, .ase, .aco, and .pal
// for the viewer's own file (vga); nothing for any other extension. Case does not matter.
std::optional<format> format_from_extension(std::string_view path);

// The file name's extension, lower case, without the dot; empty when it has none.
std::string extension_of(std::string_view path);

// The format of a file from its content, and where content is ambiguous (a 768-byte table) from
// its name (may be empty): a .act is Adobe's 8-bit table, a .pal the viewer's own file. note is
// set when the guess could be wrong. Nothing when no format fits. Bounded by work: a text format
// is decided on its first line.
std::optional<format> detect_format(bytes_in in, std::string_view name, std::string& note);

} // namespace formats
