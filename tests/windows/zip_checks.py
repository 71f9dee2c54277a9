"""The exe from the extracted zip under Wine, run as a Windows user runs it: from the folder the
zip was unpacked to, with a palette dropped on it (a full path), with a sample by its relative
path (`quarnel.exe samples\\rainbow.pal`), and double-clicked (no argument). The picture checks
are those of wine_checks.py.

Where the Wine set-up found that this machine cannot run 32-bit code, the x86-64 build of the
same sources stands in for the zip's exe, from the same folder and on the zip's own samples; the
output says which exe ran.

Usage: zip_checks.py STATE_DIR [unittest names...]; STATE_DIR is where wine_prefix.py left the
prefix and zip_contents.py the extracted zip.
"""
import os
import sys
import unittest
from contextlib import contextmanager

import wine_checks
import winelib
import zip_contents

# The end-to-end modules, on the path since winelib put them there.
import e2elib  # noqa: E402
import picture_model  # noqa: E402

FOLDER = None  # where the zip was extracted


@contextmanager
def working_directory(path):
    """Wine gives a program the Unix working directory it starts in as its current folder."""
    before = os.getcwd()
    os.chdir(path)
    try:
        yield
    finally:
        os.chdir(before)


class ZipViewerTests(wine_checks.WineViewerTests):
    """The inherited check test_colours_exact_and_escape_exits_0 runs here on the zip's exe with
    a palette from a scratch folder given by its full path, as Explorer passes a dropped file."""

    def start(self, x, args):
        with working_directory(FOLDER):
            return super().start(x, args)

    def test_samples_show_exactly_and_escape_exits_0(self):
        samples = sorted(name for name in zip_contents.CONTENTS if name.startswith("samples/"))
        self.assertEqual(len(samples), 3)
        for name in samples:
            with open(os.path.join(FOLDER, name), "rb") as f:
                palette = f.read()
            relative = name.replace("/", "\\")
            with self.subTest(argument=relative), e2elib.Xvfb(640, 480, 24) as x, \
                    self.start(x, [relative]) as run:
                self.wait_for_viewer(x, run)
                self.wait_for_picture(x, picture_model.fixed_colours(palette))
                self.assertIsNone(e2elib.find_window(x.display, e2elib.WARNING_CAPTION))
                self.quit_with_escape(x, run)

    def test_double_click_warns_then_shows_the_animation(self):
        with e2elib.Xvfb(640, 480, 24) as x, self.start(x, []) as run:
            box = e2elib.wait_until(
                lambda: e2elib.find_window(x.display, e2elib.WARNING_CAPTION), 30)
            self.assertIsNotNone(box, "no box titled %r" % e2elib.WARNING_CAPTION)
            self.assertIsNone(e2elib.find_window(x.display, e2elib.VIEWER_TITLE))
            self.assertTrue(e2elib.dismiss_box(x.display, e2elib.WARNING_CAPTION,
                                               interval=0.2, settle=1),
                            "the box did not go away with Return")
            self.wait_for_viewer(x, run)
            self.wait_for_picture(x, {i: picture_model.BLACK for i in picture_model.FIXED})
            self.watch_animation(x, picture_model.IDENTITY, shots=6)
            self.quit_with_escape(x, run)


def zip_target(state_target, folder):
    exe = os.path.join(folder, "quarnel.exe")
    if state_target.machine == "i386":
        return winelib.Target(exe, winelib.WINE, "i386", "the exe of the extracted zip")
    return winelib.Target(
        state_target.exe, state_target.loader, state_target.machine,
        "STAND-IN for the zip's 32-bit %s: %s; it runs in the extracted folder, on the zip's "
        "samples" % (exe, state_target.reason))


def main():
    global FOLDER
    state = os.path.abspath(sys.argv[1])
    target_file = os.path.join(state, winelib.TARGET_FILE)
    if not os.path.exists(target_file):
        sys.exit("%s is missing: the wine_prefix set-up did not run or failed" % target_file)
    FOLDER = zip_contents.extracted_dir(state)
    if not os.path.isfile(os.path.join(FOLDER, "quarnel.exe")):
        sys.exit("%s holds no quarnel.exe: the zip contents check did not run or failed" % FOLDER)
    wine_checks.STATE = state
    wine_checks.TARGET = zip_target(winelib.Target.load(target_file), FOLDER)
    wine_checks.SHOTS = os.path.join(state, "screenshots")
    os.makedirs(wine_checks.SHOTS, exist_ok=True)
    print(wine_checks.TARGET.describe())
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == "__main__":
    main()
