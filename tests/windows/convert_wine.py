"""quarnel-convert.exe under Wine against the Linux build of the same sources: GIMP palettes that
Debian ships converted to each format give the same bytes, the same exit codes and the same
messages; and --view runs the viewer beside it on the converted colours, exactly, and deletes its
temporary file when Esc has ended the viewer with 0; its failure, with standard error where nobody
reads it, also in an error box. Runs the build the Wine checks chose (target.json: the 32-bit one where this machine
runs it, else the x86-64 stand-in), whose converter lies beside its viewer.

Usage: convert_wine.py STATE_DIR LINUX_QUARNEL_CONVERT
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

# The end-to-end modules both suites share live with the Linux tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import e2elib  # noqa: E402
import picture_model  # noqa: E402
import winelib  # noqa: E402

STATE = LINUX = None
GIMP = "/usr/share/gimp/2.0/palettes"

# Input (a GIMP palette, or an earlier case's output), output, options.
CASES = [
    ("Ega.gpl", "ega.pal", []),
    ("Ega.gpl", "ega.act", []),
    ("Default.gpl", "default.hex", []),
    ("Named_Colors.gpl", "named.jasc", ["--to", "jasc"]),
    ("Named_Colors.gpl", "named.riff", ["--to", "riff", "--depth", "scale"]),
    ("Royal.gpl", "royal.pal", ["--depth", "scale"]),
    ("ega.pal", "back.gpl", ["--name", "Back"]),
    ("missing.gpl", "none.pal", []),
    ("Ega.gpl", "out.txt", []),
]


def messages(stderr):
    return [line.rstrip("\r") for line in stderr.splitlines() if line.startswith("quarnel-convert:")]


class ConvertUnderWine(unittest.TestCase):
    def test_same_bytes_codes_and_messages_as_the_linux_build(self):
        target = winelib.Target.load(os.path.join(STATE, winelib.TARGET_FILE))
        exe = os.path.join(os.path.dirname(target.exe), "quarnel-convert.exe")
        self.assertTrue(os.path.isfile(exe), exe)
        prefix = os.path.join(STATE, "prefix")
        with tempfile.TemporaryDirectory() as tmp:
            folders = {"linux": os.path.join(tmp, "linux"), "wine": os.path.join(tmp, "wine")}
            for folder in folders.values():
                os.mkdir(folder)
                for name in ("Ega.gpl", "Default.gpl", "Named_Colors.gpl", "Royal.gpl"):
                    shutil.copy(os.path.join(GIMP, name), folder)
            for source, output, options in CASES:
                with self.subTest(source=source, output=output, options=options):
                    linux = subprocess.run([LINUX, source, output, *options],
                                           cwd=folders["linux"], capture_output=True, text=True,
                                           timeout=60)
                    # Relative names: Wine maps the working folder to a drive.
                    wine = subprocess.run([target.loader, exe, source, output, *options],
                                          cwd=folders["wine"], capture_output=True, text=True,
                                          env=winelib.wine_env(prefix), timeout=120)
                    self.assertEqual(wine.returncode, linux.returncode, wine.stderr)
                    self.assertEqual(messages(wine.stderr), messages(linux.stderr))
                    linux_out = os.path.join(folders["linux"], output)
                    wine_out = os.path.join(folders["wine"], output)
                    self.assertEqual(os.path.exists(wine_out), os.path.exists(linux_out))
                    if os.path.exists(linux_out):
                        with open(linux_out, "rb") as a, open(wine_out, "rb") as b:
                            self.assertEqual(b.read(), a.read())
            self.assertEqual(sorted(os.listdir(folders["wine"])),
                             sorted(os.listdir(folders["linux"])), "no file left behind")
        winelib.wait_for_wineserver(prefix)

    def test_view_shows_the_converted_colours_and_deletes_its_file(self):
        target = winelib.Target.load(os.path.join(STATE, winelib.TARGET_FILE))
        exe = os.path.join(os.path.dirname(target.exe), "quarnel-convert.exe")
        prefix = os.path.join(STATE, "prefix")
        gimp = os.path.join(GIMP, "Ega.gpl")
        with tempfile.TemporaryDirectory() as tmp:
            expected = os.path.join(tmp, "ega.pal")
            subprocess.run([LINUX, gimp, expected], capture_output=True, timeout=60)
            with open(expected, "rb") as f:
                six_bit = f.read()
        # The user's temporary folder: users/NAME/Temp in Wine 8, AppData/Local/Temp elsewhere.
        folders = [os.path.join(prefix, "drive_c/users/*", f, "qcv*.tmp")
                   for f in ("Temp", "AppData/Local/Temp")] + [
                       os.path.join(prefix, "drive_c/windows/temp/qcv*.tmp")]

        def left():
            return sorted(p for pattern in folders for p in glob.glob(pattern))

        before = left()
        screen = e2elib.Geometry(640, 480)
        with e2elib.Xvfb(640, 480, 24) as x:
            # Wine's drive Z: is the machine's root.
            command = [target.loader, exe, "--view", "Z:" + gimp.replace("/", "\\")]
            with e2elib.Process(command, env=winelib.wine_env(prefix, x.display)) as run:
                window = e2elib.wait_until(
                    lambda: e2elib.find_window(x.display, e2elib.VIEWER_TITLE) or
                    not run.running(), 60)
                self.assertTrue(run.running(), run.stderr()[-500:])
                self.assertIsNotNone(window, "no viewer window")
                e2elib.move_pointer(x.display, *window.centre())
                want = picture_model.fixed_colours(six_bit)
                self.assertTrue(e2elib.wait_until(
                    lambda: not picture_model.picture_mismatches(e2elib.screenshot(x.display),
                                                                 want, screen), 20),
                    picture_model.picture_mismatches(e2elib.screenshot(x.display), want, screen))
                new = [p for p in left() if p not in before]
                self.assertEqual(len(new), 1, left())
                with open(new[0], "rb") as f:
                    self.assertEqual(f.read(), six_bit)
                e2elib.key(x.display, "Escape")
                self.assertEqual(run.wait(30), 0, run.stderr()[-500:])
            winelib.wait_for_wineserver(prefix)
        self.assertEqual(left(), before, "the temporary file is left")

    def test_view_failure_shows_an_error_box_when_stderr_is_not_a_console(self):
        target = winelib.Target.load(os.path.join(STATE, winelib.TARGET_FILE))
        exe = os.path.join(os.path.dirname(target.exe), "quarnel-convert.exe")
        prefix = os.path.join(STATE, "prefix")
        caption = "quarnel-convert"
        with tempfile.TemporaryDirectory() as tmp:
            missing = "Z:" + os.path.join(tmp, "missing.gpl").replace("/", "\\")
            with e2elib.Xvfb(640, 480, 24) as x:
                # Standard error goes to a file: no console shows the message.
                command = [target.loader, exe, "--view", missing]
                with e2elib.Process(command, env=winelib.wine_env(prefix, x.display)) as run:
                    box = e2elib.wait_until(
                        lambda: e2elib.find_window(x.display, caption) or not run.running(), 60)
                    self.assertTrue(run.running(), run.stderr()[-500:])
                    self.assertIsNotNone(box, "no box")
                    self.assertTrue(e2elib.dismiss_box(x.display, caption), "the box stayed")
                    self.assertEqual(run.wait(30), 3, run.stderr()[-500:])
                    self.assertIn(f"quarnel-convert: cannot open '{missing}': ", run.stderr())
                winelib.wait_for_wineserver(prefix)


if __name__ == "__main__":
    STATE, LINUX = (os.path.abspath(a) for a in sys.argv[1:3])
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=2)
