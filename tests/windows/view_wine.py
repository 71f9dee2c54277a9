"""quarnel-convert.exe --view under Wine with a stand-in for the viewer (viewer_stand_in.exe,
copied as quarnel.exe where a check needs one): the viewer's exit code passed on when a status can
hold it, and a failure status (255, with the code said) when it cannot, as for an exception's code
or 256; the viewer looked for beside the tool and then along the PATH, never in the current
folder, where a quarnel.exe planted beside a palette would run. And tools/common's write_all on
Win32's own files and pipes (write_all_check.exe). Runs the build the Wine checks chose
(target.json), whose helpers lie beside its viewer.

Usage: view_wine.py STATE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import winelib

STATE = None
# 256 colours that 6 bits keep apart, so the conversion says only what it did.
PALETTE = "GIMP Palette\n" + "".join(
    "%d %d %d\n" % (i % 64 * 4, i // 64 * 4, 0) for i in range(256))


def windows_path(path):
    """Wine's drive Z: is the machine's root."""
    return "Z:" + path.replace("/", "\\")


def messages(stderr):
    return [line.rstrip("\r") for line in stderr.splitlines() if line.startswith("quarnel-convert:")]


class ViewUnderWine(unittest.TestCase):
    def setUp(self):
        target = winelib.Target.load(os.path.join(STATE, winelib.TARGET_FILE))
        self.loader = target.loader
        self.build = os.path.dirname(target.exe)
        self.prefix = os.path.join(STATE, "prefix")
        for name in ("quarnel-convert.exe", "viewer_stand_in.exe", "write_all_check.exe"):
            self.assertTrue(os.path.isfile(os.path.join(self.build, name)), name)
        self.tmp = tempfile.mkdtemp(prefix="quarnel-view-wine-")
        self.log = os.path.join(self.tmp, "viewers.log")

    def tearDown(self):
        winelib.wait_for_wineserver(self.prefix)
        shutil.rmtree(self.tmp)

    def folder(self, name, tool=False, viewer=False, palette=False):
        """A folder under the scratch one with a copy of the tool, the stand-in as quarnel.exe,
        and a palette, as asked."""
        path = os.path.join(self.tmp, name)
        os.makedirs(path)
        if tool:
            shutil.copy(os.path.join(self.build, "quarnel-convert.exe"), path)
        if viewer:
            shutil.copy(os.path.join(self.build, "viewer_stand_in.exe"),
                        os.path.join(path, "quarnel.exe"))
        if palette:
            with open(os.path.join(path, "p.gpl"), "w") as f:
                f.write(PALETTE)
        return path

    def view(self, tool_folder, cwd, exit_code, path_folders=()):
        """Runs the tool in tool_folder on p.gpl in cwd; returns the run and the viewers that
        ran (their own paths, as Windows names them)."""
        env = winelib.wine_env(self.prefix)
        env["QUARNEL_STAND_IN_LOG"] = windows_path(self.log)
        env["QUARNEL_STAND_IN_EXIT"] = exit_code
        # Wine's PATH is its own, with WINEPATH's folders added.
        env["WINEPATH"] = ";".join(path_folders)
        if os.path.exists(self.log):
            os.remove(self.log)
        run = subprocess.run([self.loader, os.path.join(tool_folder, "quarnel-convert.exe"),
                              "--view", "p.gpl"], cwd=cwd, env=env, capture_output=True,
                             text=True, errors="replace", timeout=120)
        ran = []
        if os.path.exists(self.log):
            with open(self.log, errors="replace") as f:
                ran = [line.rstrip("\r\n").split("|")[0] for line in f]
        return run, ran

    def test_exit_codes_no_status_holds_are_failures(self):
        tool = self.folder("tool", tool=True, viewer=True, palette=True)
        beside = windows_path(os.path.join(tool, "quarnel.exe")).lower()
        # The stand-in's exit code, the tool's status, and what the tool says: a GIMP palette
        # that 6 bits keep whole is converted without a word.
        cases = [
            ("0", 0, []),
            ("3", 3, []),
            ("255", 255, []),
            ("256", 255, ["quarnel-convert: the viewer ended with exit code 256 (0x00000100)"]),
            ("512", 255, ["quarnel-convert: the viewer ended with exit code 512 (0x00000200)"]),
            ("0xC0000005", 255,
             ["quarnel-convert: the viewer ended with exit code 3221225477 (0xC0000005)"]),
            ("0xC0000409", 255,
             ["quarnel-convert: the viewer ended with exit code 3221226505 (0xC0000409)"]),
        ]
        for code, status, said in cases:
            with self.subTest(exit_code=code):
                run, ran = self.view(tool, tool, code)
                self.assertEqual([p.lower() for p in ran], [beside], run.stderr)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertEqual(messages(run.stderr), said)

    def test_the_viewer_is_never_taken_from_the_current_folder(self):
        tool = self.folder("tool", tool=True)
        planted = self.folder("downloads", viewer=True, palette=True)
        on_path = self.folder("programs", viewer=True)
        want = windows_path(os.path.join(on_path, "quarnel.exe")).lower()
        # The current folder named on the PATH as "." or left empty is not taken either.
        for path in ([windows_path(on_path)], [".", windows_path(on_path)],
                     ["", windows_path(on_path) + "\\"], ['"%s"' % windows_path(on_path)]):
            with self.subTest(path=path):
                run, ran = self.view(tool, planted, "7", path)
                self.assertEqual([p.lower() for p in ran], [want], run.stderr)
                self.assertEqual(run.returncode, 7, run.stderr)

    def test_the_viewer_beside_the_tool_comes_before_the_path(self):
        tool = self.folder("tool", tool=True, viewer=True, palette=True)
        on_path = self.folder("programs", viewer=True)
        run, ran = self.view(tool, tool, "0", [windows_path(on_path)])
        self.assertEqual([p.lower() for p in ran],
                         [windows_path(os.path.join(tool, "quarnel.exe")).lower()], run.stderr)
        self.assertEqual(run.returncode, 0, run.stderr)

    def test_write_all_on_files_and_pipes(self):
        run = subprocess.run([self.loader, os.path.join(self.build, "write_all_check.exe")],
                             env=winelib.wine_env(self.prefix), capture_output=True, text=True,
                             errors="replace", timeout=120)
        lines = [line.rstrip("\r") for line in run.stdout.splitlines()]
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(lines, ["ok file", "ok nothing to write", "ok read-only handle",
                                 "ok small pipe", "ok pipe without a reader", "0 failed"])


if __name__ == "__main__":
    STATE = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=2)
