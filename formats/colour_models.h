// The colour models of the swatch files taken to 8-bit sRGB, by plain published formulas: the
// readers of ase and aco share them, and the note that says which were used.
//   CMYK: R = 255 x (1 - C) x (1 - K), G and B likewise with M and Y. No ink profile, so the
//         colours differ from those Photoshop shows through its own.
//   Lab:  CIE L*a*b* relative to D50 (as Adobe stores it) to XYZ, Bradford's adaptation to D65,
//         linear sRGB, the sRGB curve; components outside 0..1 clamped.
//   HSB:  the usual hexcone (hue in degrees, saturation and brightness 0..1).
#pragma once

#include <cmath>
#include <string>

#include "formats/palette.h"

namespace formats {

// v in 0..1 (clamped) to 0..255, rounded.
inline uint8_t unit_to_eight(double v) {
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    return uint8_t(std::lround(v * 255));
}

inline colour grey_to_rgb(double g) {
    uint8_t v = unit_to_eight(g);
    return {v, v, v};
}

// Inks from 0 (none) to 1 (full).
inline colour cmyk_to_rgb(double c, double m, double y, double k) {
    return {unit_to_eight((1 - c) * (1 - k)), unit_to_eight((1 - m) * (1 - k)),
            unit_to_eight((1 - y) * (1 - k))};
}

// h in degrees, s and v in 0..1.
inline colour hsb_to_rgb(double h, double s, double v) {
    h = std::fmod(h, 360.0);
    if (h < 0)
        h += 360.0;
    double sector = h / 60.0;
    int i = int(sector) % 6;
    double f = sector - std::floor(sector);
    double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r[6] = {v, q, p, p, t, v}, g[6] = {t, v, v, q, p, p}, b[6] = {p, p, t, v, v, q};
    return {unit_to_eight(r[i]), unit_to_eight(g[i]), unit_to_eight(b[i])};
}

// L in 0..100, a and b about -128..127, relative to the D50 white.
inline colour lab_to_rgb(double l, double a, double b) {
    constexpr double delta = 6.0 / 29.0;
    auto f_inverse = [](double t) {
        return t > delta ? t * t * t : 3 * delta * delta * (t - 4.0 / 29.0);
    };
    double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
    double x50 = 0.96422 * f_inverse(fx), y50 = f_inverse(fy), z50 = 0.82521 * f_inverse(fz);
    // Bradford, D50 to D65.
    double x = 0.9555766 * x50 - 0.0230393 * y50 + 0.0631636 * z50;
    double y = -0.0282895 * x50 + 1.0099416 * y50 + 0.0210077 * z50;
    double z = 0.0122982 * x50 - 0.0204830 * y50 + 1.3299098 * z50;
    auto curve = [](double c) {
        c = c < 0 ? 0 : c > 1 ? 1 : c;
        return unit_to_eight(c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055);
    };
    return {curve(3.2404542 * x - 1.5371385 * y - 0.4985314 * z),
            curve(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z),
            curve(0.0556434 * x - 0.2040259 * y + 1.0572252 * z)};
}

// How many colours of one model were converted, and the formula as the note gives it.
struct converted {
    size_t count = 0;
    const char* model;
    const char* formula;
};

// "converted to RGB: 3 CMYK colours as ...; 1 Lab colour as ..." or nothing when none was.
template <size_t n> std::string conversion_note(const converted (&models)[n]) {
    std::string text;
    for (const converted& m : models) {
        if (!m.count)
            continue;
        text += (text.empty() ? "converted to RGB: " : "; ") + std::to_string(m.count) + " " +
                m.model + (m.count == 1 ? " colour as " : " colours as ") + m.formula;
    }
    return text;
}

constexpr const char* cmyk_formula =
    "255 x (1 - C) x (1 - K), likewise M and Y, without an ink profile";
constexpr const char* lab_formula =
    "CIE Lab (D50) to XYZ, Bradford to D65, sRGB, out-of-gamut components clamped";

} // namespace formats
