#!/usr/bin/env python3
"""quarnel-convert --view on private X servers: a palette of another format shown by the real
viewer with its converted colours exactly, the private temporary 6-bit file there while the
viewer runs and gone after it, and the viewer's exit status passed on. Its failures, which a
double-click's standard error would lose, shown in an error box; on a terminal, only there."""
import os
import pty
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

    def test_no_viewer_anywhere_without_a_display_is_said_on_stderr(self):
        alone = self.tool_alone()
        path = vc.write_file(os.path.join(self.tmp, "e2e.hex"), b"ff0000\n")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        # Standard error is a pipe: the box is tried, finds no display, and the words stay there.
        done = subprocess.run([alone, "--view", path],
                              env={**env, "PATH": os.path.dirname(alone),
                                   "TMPDIR": self.private_tmp},
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 3, done.stderr)
        self.assertIn("quarnel-convert: cannot start the viewer (quarnel, looked for on the PATH)",
                      done.stderr)
        self.assertEqual(self.temporary_files(), [])

    def test_a_warning_opens_the_viewer_without_a_box(self):
        path = vc.write_file(os.path.join(self.tmp, "e2e.hex"), b"ff0000\n")
        server = self.xvfb()
        proc = self.show(server, [self.convert, "--view", path], bytes([63, 0, 0]) + bytes(765))
        self.assertIsNone(find_box(server), "a box for a warning")
        self.quit_with_escape(server, proc)
        self.assertIn("quarnel-convert: ", proc.stderr())
        self.assertEqual(self.temporary_files(), [])

    def test_a_file_of_no_known_format_goes_to_the_viewer_as_it_is_and_is_said(self):
        garbage = b"\x01garbage\xff" * 9
        path = vc.write_file(os.path.join(self.tmp, "garbage.xyz"), garbage)
        server = self.xvfb()
        proc = self.show(server, [self.convert, "--view", path], garbage)
        self.quit_with_escape(server, proc)
        self.assertIn("quarnel-convert: not a palette format this tool knows: the viewer reads "
                      "the file's first 768 bytes as they are", proc.stderr())
        self.assertEqual(self.temporary_files(), [])

    # ---- Failures: the tool's own, before any viewer runs ----

    def tool_alone(self):
        """A copy of the tool with no viewer beside it."""
        alone = os.path.join(self.tmp, "bin")
        os.makedirs(alone, exist_ok=True)
        shutil.copy(self.convert, alone)
        return os.path.join(alone, "quarnel-convert")

    def failure_cases(self):
        """(name, command, extra environment, the message without the tool's name)."""
        broken = vc.write_file(os.path.join(self.tmp, "broken.pal"),
                               b"JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n")
        missing = os.path.join(self.tmp, "missing.gpl")
        folder = os.path.join(self.tmp, "folder.gpl")
        os.makedirs(folder, exist_ok=True)
        # 256 colours that 6 bits keep apart: nothing lost or filled, so the failure is all it says.
        good = vc.write_file(os.path.join(self.tmp, "good.hex"), b"".join(
            b"%02x%02x00\n" % (i % 64 * 4, i // 64 * 4) for i in range(256)))
        alone = self.tool_alone()
        return [
            ("broken", [self.convert, "--view", broken], {},
             f"cannot read '{broken}': not a good jasc palette: "
             "the file says 2 colours but holds 1 colour lines"),
            ("missing", [self.convert, "--view", missing], {},
             f"cannot open '{missing}': No such file or directory"),
            ("folder", [self.convert, "--view", folder], {},
             f"'{folder}' is a folder, not a palette file"),
            ("no viewer", [alone, "--view", good], {"PATH": os.path.dirname(alone)},
             "cannot start the viewer (quarnel, looked for on the PATH): "
             "No such file or directory"),
            ("no temporary file", [self.convert, "--view", good],
             {"TMPDIR": os.path.join(self.tmp, "no-such-folder")},
             "cannot make a temporary file for the viewer: No such file or directory"),
        ]

    def start_failing(self, server, command, extra):
        env = server.env(TMPDIR=self.private_tmp)
        env.update(extra)
        return self.launch(server, command=command, env=env)

    def test_failures_show_an_error_box_when_stderr_is_a_file(self):
        server = self.xvfb()
        for name, command, extra, message in self.failure_cases():
            with self.subTest(name), self.scope():
                # The reference box has the same caption: made while no other is up.
                self.reference_box(server, "error", BOX_CAPTION, message)
                proc = self.start_failing(server, command, extra)
                box = self.box_picture(server, BOX_CAPTION)
                self.assertTrue(proc.running(), "the tool did not wait for the box")
                self.assert_box_says(server, box, "error", BOX_CAPTION, message)
                self.assertTrue(e2elib.dismiss_box(server.display, BOX_CAPTION),
                                "Return did not dismiss the box")
                self.assertEqual(proc.wait(20), 3, proc.stderr())
                self.assertEqual(proc.stderr(), f"quarnel-convert: {message}\n")
                self.assertEqual(self.temporary_files(), [], "a temporary file is left")

    def test_failures_on_a_terminal_are_said_there_without_a_box(self):
        server = self.xvfb()
        for name, command, extra, message in self.failure_cases():
            with self.subTest(name):
                master, slave = pty.openpty()
                env = server.env(TMPDIR=self.private_tmp)
                env.update(extra)
                proc = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=slave,
                                        start_new_session=True)
                os.close(slave)
                try:
                    # Nobody answers a box here: the tool ends by itself only if it showed none.
                    code = proc.wait(20)
                except subprocess.TimeoutExpired:
                    box = find_box(server)
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
                    os.close(master)
                    self.fail(f"the tool did not end (box: {box})")
                said = read_terminal(master)
                self.assertEqual(code, 3, said)
                self.assertEqual(said, f"quarnel-convert: {message}\r\n")
                self.assertIsNone(find_box(server))
                self.assertEqual(self.temporary_files(), [])

    def test_a_signal_during_the_box_ends_the_tool_and_the_box(self):
        server = self.xvfb()
        name, command, extra, message = self.failure_cases()[0]
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(sig.name), self.scope():
                proc = self.start_failing(server, command, extra)
                self.assertTrue(e2elib.wait_until(lambda: find_box(server), 20), "no box")
                proc.signal(sig)
                self.assertEqual(proc.wait(20), 3, proc.stderr())
                self.assertTrue(e2elib.wait_until(lambda: find_box(server) is None, 10),
                                "the box is left on the screen")
                self.assertTrue(e2elib.wait_until(lambda: not group_alive(proc.pid), 10),
                                "a process of the tool is left")
                self.assertEqual(proc.stderr(), f"quarnel-convert: {message}\n")


BOX_CAPTION = "quarnel-convert"


def find_box(server):
    return e2elib.find_window(server.display, BOX_CAPTION)


def group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False


def read_terminal(master):
    """Everything written to the pty, its writer gone."""
    out = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # EIO once the other side is closed
            break
        if not chunk:
            break
        out += chunk
    os.close(master)
    return out.decode("utf-8", "replace")


if __name__ == "__main__":
    vc.main()
