#!/usr/bin/env python3
"""Under a window manager (openbox): when another window is activated the viewer stops animating
and sleeps, waiting for input instead of polling; the brightness keys still reach it; when it is
activated again the animation goes on and the keys work; Esc ends it with 0 and the desktop is
given back as it was."""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2elib  # noqa: E402
import picture_model  # noqa: E402
import viewer_checks as vc  # noqa: E402

TITLE = e2elib.VIEWER_TITLE


def cpu_ns(pid):
    """Processor time the process has had, in nanoseconds (the scheduler's own count)."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def process_state(pid):
    """The one-letter state of /proc/PID/stat: R running, S sleeping, ..."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def client_base(window_id):
    """The part of an X resource id that names the client that made it (the server's default
    resource mask leaves the low 21 bits to the client)."""
    return int(window_id, 16) & ~0x1FFFFF


def cpu_over(pid, seconds):
    start = cpu_ns(pid)
    time.sleep(seconds)
    return cpu_ns(pid) - start


class WindowManagerTest(vc.ViewerCase):
    def start_openbox(self, server):
        self._stack.enter_context(e2elib.Process(["openbox", "--sm-disable"], server.env()))

        def managed():
            out = subprocess.run(["xprop", "-display", server.display, "-root",
                                  "_NET_SUPPORTING_WM_CHECK"], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True).stdout
            return "window id" in out

        self.assertTrue(e2elib.wait_until(managed, 20), "openbox did not take the screen")

    def activate(self, server, window):
        subprocess.run(["xdotool", "windowactivate", "--sync", window.id], check=True,
                       env=server.env(), timeout=20)

    def launch_active(self, server, path):
        """Starts the viewer and activates its window. openbox, still settling after its start,
        may hand the focus back to nothing just after the viewer's window maps, and the viewer
        draws its grid only once it is active."""
        proc = self.launch(server, [path])
        viewer = e2elib.wait_until(lambda: e2elib.find_window(server.display, TITLE), 20)
        self.assertIsNotNone(viewer,
                             f"no window titled {TITLE!r}: {e2elib.windows(server.display)}")
        self.activate(server, viewer)
        return proc, viewer

    def test_inactive_viewer_waits_and_comes_back(self):
        palette = e2elib.random_palette(31)
        path = vc.write_file(os.path.join(self.tmp, "managed.pal"), palette)
        server = self.xvfb(1024, 768)
        self.start_openbox(server)
        e2elib.move_pointer(server.display, 0, 0)
        windows_before = e2elib.windows(server.display)
        image_before = e2elib.screenshot(server.display)

        proc, viewer = self.launch_active(server, path)
        self.wait_picture(server, proc, picture_model.fixed_colours(palette))
        # The baseline: what the animating viewer takes over one second, in this run.
        animating = cpu_over(proc.pid, 1.0)
        self.assertGreater(animating, 0)

        other = self._stack.enter_context(
            e2elib.Process(["xmessage", "-geometry", "200x50+0+0", "other"], server.env()))
        box = e2elib.wait_until(lambda: e2elib.find_window(server.display, "xmessage"), 10)
        self.assertTrue(box and other.running(), "xmessage did not start")
        self.activate(server, box)
        # Blocks the box may cover (with openbox's frame around it) are left out of the checks.
        covered = {16 * r + c for r in range(16) for c in range(16)
                   if c * 64 < box.x + box.w + 20 and r * 48 < box.y + box.h + 40}

        frozen = self.wait_frozen(server, picture_model.IDENTITY)
        # Waiting, not polling: asleep whenever looked at, and a small part of what it took
        # while animating over as long.
        states = []
        for _ in range(10):
            states.append(process_state(proc.pid))
            time.sleep(0.05)
        self.assertLessEqual(set(states), {"S"}, f"the inactive viewer was seen running: {states}")
        # The least of three seconds: a stray wake-up in one of them (a late event from the
        # window manager) must not pass for polling, which costs every second alike.
        waiting = min(cpu_over(proc.pid, 1.0) for _ in range(3))
        self.assertLess(waiting, animating / 4,
                        f"inactive it took {waiting} ns of processor time in one second, "
                        f"animating {animating} ns")

        # The brightness keys still reach it, at once.
        table, _ = self.raise_while_inactive(server, proc, viewer, palette, covered, frozen)

        self.activate(server, viewer)
        moved = e2elib.wait_until(
            lambda: vc.animation_state(server, table) not in (None, frozen), 20)
        self.assertTrue(moved, "the animation did not go on after the viewer was activated")
        # With the focus back, the keys work as before: keypad minus undoes the raise.
        self.keys(server, "KP_Subtract")
        self.wait_picture(server, proc, picture_model.fixed_colours(palette))

        self.quit_with_escape(server, proc)
        other.kill()
        e2elib.move_pointer(server.display, 0, 0)
        # openbox keeps small windows of its own from managing the others: windows of the
        # clients that were there before (by the client part of the id) are not the viewer's.
        bases = {client_base(w.id) for w in windows_before}
        theirs = [w for w in e2elib.windows(server.display) if client_base(w.id) in bases]
        self.assert_desktop_back(server, windows_before + theirs, image_before)

    def test_a_signal_ends_the_inactive_wait(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name), self.scope():
                server = self.xvfb(1024, 768)
                self.start_openbox(server)
                palette = e2elib.random_palette(32)
                path = vc.write_file(os.path.join(self.tmp, "signal.pal"), palette)
                proc, _ = self.launch_active(server, path)
                self.wait_picture(server, proc, picture_model.fixed_colours(palette))
                self._stack.enter_context(
                    e2elib.Process(["xmessage", "-geometry", "200x50+0+0", "other"],
                                   server.env()))
                box = e2elib.wait_until(lambda: e2elib.find_window(server.display, "xmessage"),
                                        10)
                self.assertTrue(box, "xmessage did not start")
                self.activate(server, box)
                self.wait_frozen(server, picture_model.IDENTITY)
                proc.signal(sig)
                self.assertEqual(proc.wait(10), 0,
                                 f"after {sig.name} while inactive; stderr: {proc.stderr()}")


if __name__ == "__main__":
    vc.main()
