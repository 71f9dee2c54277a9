#!/usr/bin/env python3
"""Focus: the real viewer stops animating when another window takes the keyboard focus, still
takes the brightness keys then, and goes on animating when it gets the focus back."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2elib  # noqa: E402
import picture_model  # noqa: E402
import viewer_checks as vc  # noqa: E402

TITLE = e2elib.VIEWER_TITLE


class ActivationTest(vc.ViewerCase):
    def focus(self, server, window):
        subprocess.run(["xdotool", "windowfocus", window.id], check=True, env=server.env())

    def test_focus_lost_and_regained(self):
        palette = e2elib.random_palette(21)
        path = vc.write_file(os.path.join(self.tmp, "focus.pal"), palette)
        server = self.xvfb(640, 480)
        proc = self.launch(server, [path])
        self.wait_picture(server, proc, picture_model.fixed_colours(palette))
        viewer = e2elib.find_window(server.display, TITLE)
        self.assertIsNotNone(viewer,
                             f"no window titled {TITLE!r}: {e2elib.windows(server.display)}")
        self.assertEqual((viewer.x, viewer.y, viewer.w, viewer.h), (0, 0, 640, 480))

        # Another client's window, over the top-left blocks, takes the focus.
        other = self._stack.enter_context(
            e2elib.Process(["xmessage", "-geometry", "150x40+0+0", "other"], server.env()))
        box = e2elib.wait_until(lambda: e2elib.find_window(server.display, "xmessage"), 10)
        self.assertTrue(box and other.running(), "xmessage did not start")
        covered = {16 * r + c for r in range(16) for c in range(16)
                   if c * 40 < box.x + box.w + 10 and r * 30 < box.y + box.h + 10}
        self.focus(server, box)

        frozen = self.wait_frozen(server, picture_model.IDENTITY)

        # Brightness keys still work while inactive, at once, and move nothing else.
        table, want = self.raise_while_inactive(server, proc, viewer, palette, covered, frozen)

        self.focus(server, viewer)
        moved = e2elib.wait_until(lambda: vc.animation_state(server, table) not in (None, frozen), 20)
        self.assertTrue(moved, "the animation did not go on after the focus came back")
        self.wait_picture(server, proc, want, table)

        other.kill()
        self.quit_with_escape(server, proc)


if __name__ == "__main__":
    vc.main()
