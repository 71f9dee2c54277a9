/*
 * Turns the command line into options in two passes. split_arguments sorts argv into positional
 * arguments and raw option strings, checking only option spelling, missing values and repeats.
 * parse_options then checks the counts, the format names, the depth rule and which options go
 * together, and takes the output format from --to or from the output's extension. With --help
 * nothing else is checked. usage and help_text are the fixed texts for a usage error and for
 * --help.
 */
#include "tools/convert/options.h"

#include <cstring>
#include <vector>

#include "formats/formats.h"

namespace convert {

const char* const usage =
    "usage: quarnel-convert INPUT OUTPUT [--from FORMAT] [--to FORMAT] [--depth shift|scale] "
    "[--name TEXT]\n"
    "       quarnel-convert --view INPUT [--from FORMAT] [--depth shift|scale]\n"
    "       quarnel-convert --help\n"
    "formats: vga raw act jasc riff gpl hex txt ase aco; png gif strip aseprite pcx bmp ilbm\n"
    "         (read only)\n";

const char* const help_text =
    "Converts 256-colour palettes between formats, to and from the viewer's 6-bit file.\n"
    "\n"
    "  --from FORMAT        the input's format (else found from its content, and for a\n"
    "                       768-byte table from its name: .act is Adobe's, .pal the viewer's)\n"
    "  --to FORMAT          the output's format (else from its extension: .gpl, .hex, .act,\n"
    "                       .txt, .ase, .aco, and .pal for the viewer's 6-bit file)\n"
    "  --depth shift|scale  between 6 and 8 bits: shift (v x 4, what the viewer shows; the\n"
    "                       default) or scale (the full 8-bit range)\n"
    "  --name TEXT          the palette's name in a gpl, txt or ase output\n"
    "  --view               show INPUT in the viewer (quarnel) through a temporary 6-bit file\n"
    "\n"
    "formats:\n"
    "  vga   the viewer's file: 768 bytes, 256 x (r, g, b), 6-bit components (0..63)\n"
    "  raw   768 bytes of 8-bit components\n"
    "  act   Adobe Color Table (768 or 772 bytes)\n"
    "  jasc  JASC-PAL text (Paint Shop Pro, many pixel editors)\n"
    "  riff  Microsoft RIFF palette\n"
    "  gpl   GIMP palette\n"
    "  hex   one RRGGBB per line\n"
    "  txt   paint.net palette: one AARRGGBB per line, ; comments\n"
    "  ase   Adobe Swatch Exchange (RGB, Gray, CMYK and Lab colours; written as RGB)\n"
    "  aco   Photoshop Color Swatch (RGB, HSB, CMYK, Lab and Gray; written as RGB)\n"
    "  png   the palette of an indexed PNG image (read only)\n"
    "  gif   the colour table of a GIF image (read only)\n"
    "  strip a palette strip in a truecolour or grey PNG: a colour per pixel of a 1-pixel\n"
    "        strip, or per square cell (read only)\n"
    "  aseprite  the palette of an Aseprite sprite (.aseprite, .ase) (read only)\n"
    "  pcx   the palette of a 256-colour PCX image (read only)\n"
    "  bmp   the colour table of an 8-, 4- or 1-bit BMP image (read only)\n"
    "  ilbm  the CMAP of an IFF ILBM or PBM image (.lbm, .bbm, .iff) (read only)\n"
    "\n"
    "exit status: 0 converted; 1 converted with something lost or filled (said on standard\n"
    "error); 2 usage error; 3 the input or the output failed. Nothing is written unless the\n"
    "status is 0 or 1.\n";

namespace {

// Every format's name from value 0 to format_count - 1, joined by ", ", for the unknown-format
// message.
std::string format_list() {
    std::string list;
    for (size_t i = 0; i < formats::format_count; ++i)
        list += std::string(i ? ", " : "") + formats::format_name(formats::format(i));
    return list;
}

// Option values as typed, checked later by parse_options; an empty optional means the option was
// not given.
struct raw_options {
    std::vector<std::string> positional;
    std::optional<std::string> from, to, depth, name;
    bool view = false;
};

// "--key=value" or "--key value"; false with error when the value is missing or given twice.
bool take_value(int argc, char** argv, int& i, const char* key, std::optional<std::string>& slot,
                std::string& error) {
    const char* arg = argv[i];
    size_t n = std::strlen(key);
    std::string value;
    // is_option matched, so arg[n] is '=' or the end: "--from=gpl" takes "gpl" and "--from=" an
    // empty value, while "--from gpl" takes the next argument, even one starting with '-', and
    // moves i past it.
    if (arg[n] == '=') {
        value = arg + n + 1;
    } else if (i + 1 < argc) {
        value = argv[++i];
    } else {
        error = std::string(key) + " needs a value";
        return false;
    }
    // Checked after the value is taken, so a repeat is refused even when it gives the same value.
    if (slot) {
        error = std::string(key) + " is given twice";
        return false;
    }
    slot = value;
    return true;
}

// The key must end at '=' or at the argument's end, so "--fromage" is not --from.
bool is_option(const char* arg, const char* key) {
    size_t n = std::strlen(key);
    return std::strncmp(arg, key, n) == 0 && (arg[n] == '\0' || arg[n] == '=');
}

bool split_arguments(int argc, char** argv, raw_options& raw, bool& help, std::string& error) {
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // After "--", and for any argument that does not start with '-' or is a lone "-", the
        // argument is positional.
        if (options_end || arg[0] != '-' || arg[1] == '\0') {
            raw.positional.push_back(arg);
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            // Parsing goes on, so an unknown option after --help still fails.
            help = true;
        } else if (std::strcmp(arg, "--view") == 0) {
            raw.view = true;
        } else if (is_option(arg, "--from")) {
            if (!take_value(argc, argv, i, "--from", raw.from, error))
                return false;
        } else if (is_option(arg, "--to")) {
            if (!take_value(argc, argv, i, "--to", raw.to, error))
                return false;
        } else if (is_option(arg, "--depth")) {
            if (!take_value(argc, argv, i, "--depth", raw.depth, error))
                return false;
        } else if (is_option(arg, "--name")) {
            if (!take_value(argc, argv, i, "--name", raw.name, error))
                return false;
        } else {
            error = std::string("unknown option '") + arg + "'";
            return false;
        }
    }
    return true;
}

bool known_format(const std::string& name, formats::format& out, std::string& error) {
    std::optional<formats::format> f = formats::format_from_name(name);
    if (!f) {
        error = "unknown format '" + name + "' (known: " + format_list() + ")";
        return false;
    }
    out = *f;
    return true;
}

} // namespace

bool parse_options(int argc, char** argv, options& out, std::string& error) {
    raw_options raw;
    // Reset first so no value from a previous call survives.
    out = options{};
    if (!split_arguments(argc, argv, raw, out.help, error))
        return false;
    // Help returns before the argument counts are checked, so "--help" alone succeeds.
    if (out.help)
        return true;
    out.view = raw.view;
    // One positional argument (INPUT) with --view, two (INPUT OUTPUT) without; when one is given
    // and two are wanted, the output is the one reported missing.
    size_t wanted = raw.view ? 1 : 2;
    if (raw.positional.size() < wanted) {
        error = raw.positional.empty() ? "no input palette given" : "no output file given";
        return false;
    }
    if (raw.positional.size() > wanted) {
        // Only the first extra argument is named.
        error = "unexpected argument '" + raw.positional[wanted] + "'";
        return false;
    }
    out.input = raw.positional[0];
    if (raw.from) {
        formats::format f;
        if (!known_format(*raw.from, f, error))
            return false;
        out.from = f;
    }
    if (raw.depth) {
        if (*raw.depth == "shift") {
            out.depth = formats::depth_rule::shift;
        } else if (*raw.depth == "scale") {
            out.depth = formats::depth_rule::scale;
        } else {
            error = "--depth is shift or scale, not '" + *raw.depth + "'";
            return false;
        }
    }
    if (raw.view) {
        if (raw.to || raw.name) {
            // --to is the one named when both are given.
            error = std::string(raw.to ? "--to" : "--name") + " does not go with --view";
            return false;
        }
        // --view always converts to the viewer's 6-bit format.
        out.to = formats::format::vga;
        return true;
    }
    out.output = raw.positional[1];
    if (raw.to) {
        if (!known_format(*raw.to, out.to, error))
            return false;
        // A known format that has no writer is refused as an output.
        if (!writable(out.to)) {
            error = std::string(format_name(out.to)) + " can be read but not written";
            return false;
        }
    } else {
        // Without --to the extension decides; an extension with no format is a usage error, not a
        // guess.
        std::optional<formats::format> f = formats::format_from_extension(out.output);
        if (!f) {
            error = "cannot tell the output format from '" + out.output +
                    "': give --to FORMAT, or name it .gpl, .hex, .act, .txt, .ase, .aco or .pal";
            return false;
        }
        out.to = *f;
    }
    // Checked against the final output format, whether it came from --to or from the extension.
    if (raw.name && out.to != formats::format::gpl && out.to != formats::format::txt &&
        out.to != formats::format::ase) {
        error = "--name is for a gpl, txt or ase output only";
        return false;
    }
    out.name = raw.name;
    return true;
}

} // namespace convert
