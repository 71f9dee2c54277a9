#!/usr/bin/env python3
"""quarnel-convert --view on private X servers: a palette of another format shown by the real
viewer with its converted colours exactly, the private temporary 6-bit file there while the
viewer runs and gone after it, and the viewer's exit status passed on."""
import os
import random
import shutil
import signal
import stat
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2elib  # noqa: E402
import picture_model  # noqa: E402
import viewer_checks as vc  # noqa: E402


def eight_bit_colours(seed):
    rng = random.Random(seed)
    return [tuple(rng.randrange(256) for _ in range(3)) for _ in range(256)]


def to_six(colours, rule):
    if rule == "shift":
        return bytes(min(63, (v + 2) // 4) for c in colours for v in c)
    return bytes(round(v * 63 / 255) for c in colours for v in c)


def gimp_text(colours):
    return "GIMP Palette\nName: e2e\n#\n" + "".join("%d %d %d\tc\n" % c for c in colours)


def jasc_text(colours):
    return ("JASC-PAL\r\n0100\r\n256\r\n" + "".join("%d %d %d\r\n" % c for c in colours))


class ConvertViewTest(vc.ViewerCase):
    def setUp(self):
        super().setUp()
        self.convert = vc.HELPERS["convert"]
        self.private_tmp = os.path.join(self.tmp, "private")
        os.mkdir(self.private_tmp)

    def temporary_files(self):
        return sorted(os.listdir(self.private_tmp))

    def show(self, server, command, six_bit, env=None):
        """Starts --view, waits for the exact picture and checks the temporary file meanwhile."""
        env = env or server.env()
        env["TMPDIR"] = self.private_tmp
        proc = self.launch(server, command=command, env=env)
        self.wait_picture(server, proc, picture_model.fixed_colours(six_bit))
        names = self.temporary_files()
        self.assertEqual(len(names), 1, names)
        path = os.path.join(self.private_tmp, names[0])
        self.assertRegex(names[0], r"^quarnel-convert-.{6}\.pal$")
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600, "the file is private")
        with open(path, "rb") as f:
            self.assertEqual(f.read(), six_bit)
        return proc

    def test_gimp_palette_shown_exactly_and_esc_gives_0(self):
        colours = eight_bit_colours(1)
        path = vc.write_file(os.path.join(self.tmp, "e2e.gpl"), gimp_text(colours).encode())
        server = self.xvfb()
        # The viewer beside the tool (both in the build folder).
        proc = self.show(server, [self.convert, "--view", path], to_six(colours, "shift"))
        self.quit_with_escape(server, proc)
        self.assertEqual(self.temporary_files(), [], "the temporary file is left")

    def test_viewer_on_the_path_with_the_scale_rule(self):
        colours = eight_bit_colours(2)
        path = vc.write_file(os.path.join(self.tmp, "e2e.pal"), jasc_text(colours).encode())
        alone = os.path.join(self.tmp, "bin")
        os.mkdir(alone)
        shutil.copy(self.convert, alone)  # no viewer beside this copy
        server = self.xvfb()
        env = server.env(PATH=os.path.dirname(vc.VIEWER) + os.pathsep + os.environ["PATH"])
        proc = self.show(server, [os.path.join(alone, "quarnel-convert"), "--view", path,
                                  "--depth", "scale"], to_six(colours, "scale"), env)
        self.quit_with_escape(server, proc)
        self.assertEqual(self.temporary_files(), [])

    def test_sigterm_closes_the_viewer_and_removes_the_file(self):
        colours = eight_bit_colours(3)
        path = vc.write_file(os.path.join(self.tmp, "e2e.gpl"), gimp_text(colours).encode())
        server = self.xvfb()
        proc = self.show(server, [self.convert, "--view", path], to_six(colours, "shift"))
        proc.signal(signal.SIGTERM)
        self.assertEqual(proc.wait(20), 0, proc.stderr())
        self.assertEqual(self.temporary_files(), [])

    def test_no_viewer_anywhere_is_a_failure_with_no_file_left(self):
        alone = os.path.join(self.tmp, "bin")
        os.mkdir(alone)
        shutil.copy(self.convert, alone)
        path = vc.write_file(os.path.join(self.tmp, "e2e.hex"), b"ff0000\n")
        done = subprocess.run([os.path.join(alone, "quarnel-convert"), "--view", path],
                              env={**os.environ, "PATH": alone, "TMPDIR": self.private_tmp},
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 3, done.stderr)
        self.assertIn("quarnel-convert: cannot start the viewer (quarnel, looked for on the PATH)",
                      done.stderr)
        self.assertEqual(self.temporary_files(), [])


if __name__ == "__main__":
    vc.main()
