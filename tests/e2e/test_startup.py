#!/usr/bin/env python3
"""How the real viewer starts without a palette file and without a display."""
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2elib  # noqa: E402
import picture_model  # noqa: E402
import viewer_checks as vc  # noqa: E402

ALL_BLACK = {i: picture_model.BLACK for i in picture_model.FIXED}


class NoArgumentTest(vc.ViewerCase):
    def test_warning_box_then_only_animated_colours(self):
        server = self.xvfb(640, 480)
        windows_before = e2elib.windows(server.display)
        image_before = e2elib.screenshot(server.display)
        self.reference_box(server, "warning", e2elib.WARNING_CAPTION, vc.W1)

        proc = self.launch(server, [])
        shown = self.box_picture(server, e2elib.WARNING_CAPTION)
        self.assert_box_says(server, shown, "warning", e2elib.WARNING_CAPTION, vc.W1)

        # The box comes before the viewer's window: the rest of the screen is still the desktop,
        # and no full-screen window exists yet.
        now = e2elib.screenshot(server.display)
        self.assertEqual(crop_outside(now, shown[0]), crop_outside(image_before, shown[0]),
                         "the screen outside the box changed while the box was up")
        ids_before = {w.id for w in windows_before}
        others = [w for w in e2elib.windows(server.display)
                  if w.id not in ids_before and w.name != e2elib.WARNING_CAPTION]
        self.assertFalse([w for w in others if w.w >= server.width and w.h >= server.height],
                         f"a full-screen window exists while the box is up: {others}")
        self.assertTrue(proc.running())

        self.assertTrue(e2elib.dismiss_box(server.display, e2elib.WARNING_CAPTION),
                        "box not dismissed")
        self.wait_picture(server, proc, ALL_BLACK)
        self.quit_with_escape(server, proc)
        self.assert_desktop_back(server, windows_before, image_before)


def crop_outside(image, place):
    """The image's pixels with the box's rectangle left out."""
    x0, y0, w, h = place
    row_bytes = 3 * image.width
    parts = []
    for y in range(image.height):
        row = image.rgb[y * row_bytes:(y + 1) * row_bytes]
        parts.append(row if not y0 <= y < y0 + h else row[:3 * x0] + row[3 * (x0 + w):])
    return b"".join(parts)


class CommandLineTest(vc.ViewerCase):
    """--help and --version as the only argument are answered on standard output, without a
    display and without a window; every other argument is a palette path, and "--" lets a palette
    file be named like an option."""

    def test_help_and_version_answered(self):
        server = self.xvfb(640, 480)
        no_display = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for option in ["--help", "--version"]:
            for where, env in [("Xvfb", server.env()), ("no display", no_display)]:
                with self.subTest(option=option, where=where):
                    # A viewer that took it for a palette would sit in a box or full screen.
                    run = subprocess.run([vc.VIEWER, option], env=env, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, text=True, timeout=20)
                    self.assertEqual((run.returncode, run.stderr), (0, ""))
                    if option == "--version":
                        self.assertEqual(run.stdout, "quarnel 1.0.0.0\n")
                    else:
                        self.assertTrue(run.stdout.startswith("Usage: quarnel [PALETTE-FILE]\n"),
                                        run.stdout)
                        self.assertIn("--version", run.stdout)
        self.assertEqual([w for w in e2elib.windows(server.display)
                          if w.name in (e2elib.WARNING_CAPTION, e2elib.VIEWER_TITLE)], [])

    def test_other_arguments_are_palette_paths(self):
        for args, box_text in [
            (["-h"], vc.W2),
            (["--help", "--version"], vc.W2),  # not the only argument
            (["--HELP"], vc.W2),
            (["--"], vc.W1),  # nothing after the end of the options
        ]:
            with self.subTest(" ".join(args)), self.scope():
                server = self.xvfb(640, 480)
                proc = self.launch(server, args)
                shown = self.box_picture(server, e2elib.WARNING_CAPTION)
                self.assert_box_says(server, shown, "warning", e2elib.WARNING_CAPTION, box_text)

    def test_a_palette_named_like_an_option(self):
        palette = e2elib.random_palette(15)
        vc.write_file(os.path.join(self.tmp, "--help"), palette)
        server = self.xvfb(640, 480)
        proc = self.launch(server, command=["bash", "-c", 'cd "$0" && exec "$1" -- --help',
                                            self.tmp, vc.VIEWER])
        self.wait_picture(server, proc, picture_model.fixed_colours(palette))
        self.assertIsNone(e2elib.find_window(server.display, e2elib.WARNING_CAPTION))
        self.quit_with_escape(server, proc)


def session_processes(sid):
    """The processes (zombies too) of the session that sid leads."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # After the command's closing parenthesis: state, ppid, pgrp, session.
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[3]) == sid:
            found.append((int(entry), fields[0]))
    return found


MARK = "_QUARNEL_TESTS_MARK"


class BoxTest(vc.ViewerCase):
    def test_signal_during_the_box_ends_box_and_viewer(self):
        """SIGINT and SIGTERM end the viewer with 0 while its start-up box is up, as they do once
        it runs; SDL's box lives in a child process, which must not outlive the viewer, not even
        one killed outright."""
        for sig, want in [(signal.SIGTERM, 0), (signal.SIGINT, 0), (signal.SIGKILL, -9)]:
            with self.subTest(sig.name), self.scope():
                server = self.xvfb(640, 480)
                proc = self.launch(server, [])
                self.box_picture(server, e2elib.WARNING_CAPTION)
                self.assertEqual(len(session_processes(proc.pid)), 2, "viewer and its box")
                proc.signal(sig)  # the viewer only, as kill(1) does
                code = proc.wait(20)
                self.assertEqual(code, want, f"exit code after {sig.name}: {proc.stderr()}")
                self.assertTrue(e2elib.wait_until(
                    lambda: e2elib.find_window(server.display, e2elib.WARNING_CAPTION) is None, 5),
                    "the box outlived the viewer")
                self.assertEqual(e2elib.windows(server.display), [])
                left = session_processes(proc.pid)
                if sig == signal.SIGKILL:
                    # Orphaned, the box's process is reaped by whoever adopts it, not the viewer.
                    left = [p for p in left if p[1] != "Z"]
                self.assertEqual(left, [], "processes left behind")

    def test_viewer_after_box_on_a_server_that_resets(self):
        """The box's own X connection closes just before the viewer opens its own. On a server
        that resets when its last client leaves, the viewer must still get the display, every
        time: it holds its own connection from before the box, so the server never resets in
        between (scripts/box-then-viewer.py runs it a hundred times beside busy loops)."""
        server = self._stack.enter_context(e2elib.Xvfb(640, 480, reset_when_idle=True))
        for run in range(10):
            with self.subTest(run=run), self.scope():
                # The tests' own clients must not reset the server before the box is up.
                hold = e2elib.DisplayHold(server.display)
                proc = self.launch(server, [])
                box = e2elib.wait_until(
                    lambda: e2elib.find_window(server.display, e2elib.WARNING_CAPTION), 20)
                # A reset clears the root window's properties: this one shows whether the server
                # was ever left without a client (and reset) from here to the viewer's window.
                e2elib.x_client(["xprop", "-root", "-f", MARK, "8s", "-set", MARK, "held"],
                                server.display, check=True)
                hold.end()
                self.assertTrue(box, f"no box: {proc.stderr()}")
                # Answered without a client of the tests' own left on the server when the box
                # goes: the box's process is watched in /proc, not through the server.
                for _ in range(20):
                    e2elib.move_pointer(server.display, *box.centre())
                    e2elib.x_client(["xdotool", "windowfocus", box.id], server.display,
                                    stdout=subprocess.DEVNULL)
                    e2elib.key(server.display, "Return")
                    if e2elib.wait_until(lambda: len(session_processes(proc.pid)) < 2, 1):
                        break
                self.assertEqual(len(session_processes(proc.pid)), 1, "box not dismissed")

                def full_screen():
                    return [w for w in e2elib.windows(server.display)
                            if w.name == e2elib.VIEWER_TITLE and w.w >= 640 and w.h >= 480]

                e2elib.wait_until(lambda: not proc.running() or full_screen(), 20)
                self.assertTrue(proc.running(), f"the viewer ended: {proc.stderr()}")
                self.assertTrue(full_screen(), "no full-screen window")
                mark = e2elib.x_client(["xprop", "-root", MARK], server.display,
                                       stdout=subprocess.PIPE, text=True).stdout
                self.assertIn('"held"', mark, "the server reset between the box and the viewer")
                proc.signal(signal.SIGTERM)
                self.assertEqual(proc.wait(20), 0, proc.stderr())


class NoDisplayTest(vc.ViewerCase):
    """With no X display at all the viewer cannot start: exit code 1, and standard error says so
    (it is the only place left to say it)."""

    def test_exit_code_and_reason(self):
        good = vc.write_file(os.path.join(self.tmp, "good.pal"), e2elib.random_palette(7))
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_RUNTIME_DIR"] = self.tmp  # no Wayland socket to be found there either
        for name, args, must_say in [
            ("no argument", [], [e2elib.WARNING_CAPTION] + vc.W1.split("\n")),
            ("a good file", [good], []),
        ]:
            with self.subTest(name), self.scope():
                proc = self._stack.enter_context(e2elib.Process([vc.VIEWER, *args], dict(env)))
                code = proc.wait(30)
                err = proc.stderr()
                self.assertEqual(code, 1, f"exit code without a display; stderr: {err!r}")
                for text in must_say:
                    self.assertIn(text, err)
                said = err
                for text in must_say:
                    said = said.replace(text, "")
                self.assertTrue(said.strip(" :\n\t"), f"nothing said why it stopped: {err!r}")


if __name__ == "__main__":
    vc.main()
