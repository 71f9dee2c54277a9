#!/usr/bin/env python3
"""Makes the web app's icons, 192 and 512 pixels, by the generator of the viewer's own icons
(packaging/icons/make_icons.py): the sample palette's 16 x 16 grid, one square block per entry.
Both sizes are whole multiples of 16, so every block is the same size and the icons are exact.

Usage: site_icons.py PALETTE FOLDER
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "packaging", "icons"))
import make_icons  # noqa: E402

SIZES = (192, 512)


def main():
    palette, folder = sys.argv[1], sys.argv[2]
    with open(palette, "rb") as f:
        cols = make_icons.colours(f.read())
    os.makedirs(folder, exist_ok=True)
    for size in SIZES:
        with open(os.path.join(folder, f"icon-{size}.png"), "wb") as f:
            f.write(make_icons.png(make_icons.grid_rows(cols, size)))


if __name__ == "__main__":
    main()
