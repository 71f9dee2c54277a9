/*
 * Turns quarnel-record's arguments into an options record: two positionals (palette, then output),
 * four numeric options whose value follows '=' or is the next argument, and --help. Numbers go
 * through parse_count, and seconds go through parse_seconds, which builds on it. The output's
 * extension, compared without regard to case, picks PNG or GIF, and a GIF's length is then
 * defaulted and checked. A usage error returns false with one line in error, and nothing after it
 * is read.
 */
#include "tools/record/options.h"

#include <cctype>
#include <cstring>

namespace record {

const char* const usage =
    "usage: quarnel-record PALETTE OUTPUT [--seconds S] [--brighter N] [--slower N] [--scale K]\n"
    "  Records what the viewer shows for the palette file PALETTE, without a display.\n"
    "  OUTPUT.png  the picture at S seconds after the first animation pass (default 0)\n"
    "  OUTPUT.gif  the animation from 0 to S seconds (default 5), looping; S a multiple of 0.02\n"
    "  --seconds S   0 to 600, at most three decimals\n"
    "  --brighter N  N presses of keypad + before the animation starts (0 to 1000)\n"
    "  --slower N    N presses of Page Down before the animation starts (0 to 1000)\n"
    "  --scale K     each pixel K x K, K from 1 to 8\n"
    "Exit status: 0 recorded, 1 recorded after a palette-file warning, 2 usage error,\n"
    "3 the recording failed.\n";

namespace {

constexpr unsigned long max_milliseconds = 600000;

// Only unsigned decimal digits are accepted, with no sign or spaces. At most nine digits keep v
// below 1,000,000,000, which fits even a 32-bit long before the range check. Leading zeros pass,
// so "007" gives 7, and on failure value is left untouched.
bool parse_count(const char* text, long low, long high, long& value) {
    if (!*text || std::strlen(text) > 9)
        return false;
    long v = 0;
    for (const char* c = text; *c; ++c) {
        if (!std::isdigit(static_cast<unsigned char>(*c)))
            return false;
        v = v * 10 + (*c - '0');
    }
    if (v < low || v > high)
        return false;
    value = v;
    return true;
}

// Seconds with at most three decimals, as whole milliseconds.
bool parse_seconds(const char* text, unsigned long& ms) {
    // Splits at the first dot, so "1.5" gives whole "1" and fraction "5", padded to "500", for
    // 1500 ms. "1." and ".5" are refused, and in "1.2.3" the fraction "2.3" fails on its dot. The
    // 600-second cap on whole seconds lets 600.001 through, and max_milliseconds then refuses it.
    const char* dot = std::strchr(text, '.');
    std::string whole = dot ? std::string(text, dot) : std::string(text);
    std::string fraction = dot ? std::string(dot + 1) : std::string();
    long seconds = 0;
    if (whole.empty() || !parse_count(whole.c_str(), 0, 600, seconds))
        return false;
    if (dot && (fraction.empty() || fraction.size() > 3))
        return false;
    long thousandths = 0;
    if (dot) {
        fraction.append(3 - fraction.size(), '0');
        if (!parse_count(fraction.c_str(), 0, 999, thousandths))
            return false;
    }
    unsigned long value =
        static_cast<unsigned long>(seconds) * 1000u + static_cast<unsigned long>(thousandths);
    if (value > max_milliseconds)
        return false;
    ms = value;
    return true;
}

// Only text is lowered before comparing, so tail must be given in lowercase; "OUT.PNG" matches
// ".png".
bool ends_with(const std::string& text, const char* tail) {
    size_t n = std::strlen(tail);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != tail[i])
            return false;
    return true;
}

} // namespace

bool ParseOptions(int argc, char** argv, options& out, std::string& error) {
    // Resets every field first, so the defaults (scale 1, kind png, 0 ms) hold for anything not
    // given.
    out = options{};
    bool seconds_given = false;
    bool options_end = false;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An argument after "--", a lone "-" or anything not starting with '-' is positional: the
        // palette first, then the output, and a third is an error.
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            if (positional == 0)
                out.palette = arg;
            else if (positional == 1)
                out.output = arg;
            else {
                error = "one palette file and one output only: '" + arg + "'";
                return false;
            }
            ++positional;
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        // Help returns at once and later arguments are not read, but an error in an earlier
        // argument has already returned false.
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            return true;
        }
        std::string name = arg;
        std::string value;
        bool has_value = false;
        size_t equals = arg.find('=');
        if (equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            has_value = true;
        }
        if (name != "--seconds" && name != "--brighter" && name != "--slower" &&
            name != "--scale") {
            error = "unknown option '" + name + "'";
            return false;
        }
        // Without '=', the next argument is the value even if it starts with '-', and i skips past
        // it.
        if (!has_value) {
            if (i + 1 >= argc) {
                error = "'" + name + "' needs a number";
                return false;
            }
            value = argv[++i];
        }
        long number = 0;
        bool good;
        if (name == "--seconds") {
            good = parse_seconds(value.c_str(), out.milliseconds);
            seconds_given = good;
        } else if (name == "--scale") {
            good = parse_count(value.c_str(), 1, 8, number);
            out.scale = int(number);
        } else {
            good = parse_count(value.c_str(), 0, 1000, number);
            (name == "--brighter" ? out.brighter : out.slower) = int(number);
        }
        if (!good) {
            const char* range = name == "--seconds" ? "0 to 600, at most three decimals"
                                : name == "--scale" ? "1 to 8"
                                                    : "0 to 1000";
            error = "bad number for " + name + ": '" + value + "' (" + range + ")";
            return false;
        }
    }
    if (positional == 0) {
        error = "no palette file and no output given";
        return false;
    }
    if (positional == 1) {
        error = "no output given";
        return false;
    }
    if (ends_with(out.output, ".png"))
        out.kind = output_kind::png;
    else if (ends_with(out.output, ".gif"))
        out.kind = output_kind::gif;
    else {
        error = "the output must end in .png or .gif: '" + out.output + "'";
        return false;
    }
    // A GIF without --seconds lasts 5000 ms. With it, 0 or 1.01 s (1010 ms, not a multiple of 20)
    // is refused. A PNG keeps 0 ms when --seconds is absent.
    if (out.kind == output_kind::gif) {
        if (!seconds_given)
            out.milliseconds = 5000;
        // Samples every 20 ms: the animation ends on one, so no frame is shorter than 20 ms.
        if (out.milliseconds == 0 || out.milliseconds % 20 != 0) {
            error = "bad number for --seconds: a .gif lasts a positive multiple of 0.02 seconds";
            return false;
        }
    }
    return true;
}

} // namespace record
