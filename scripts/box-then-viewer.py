#!/usr/bin/env python3
"""Starts the viewer without a palette file many times on an X server that resets when its last
client leaves, answers its warning box with Return each time, and counts the runs in which the
viewer then could not reach the display, or reached it only after the server had reset. With --busy N it runs N busy loops beside it (three on
two cores is a loaded machine). The e2e test runs the same case a few times; this is the many.

Usage: /usr/bin/python3 scripts/box-then-viewer.py [--runs 100] [--busy 3] [--viewer PATH]
Exit code 1 when any run failed."""
import argparse
import os
import signal
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
import e2elib  # noqa: E402

MARK = "_QUARNEL_TESTS_MARK"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=100)
    parser.add_argument("--busy", type=int, default=0)
    parser.add_argument("--viewer", default=os.path.join(here, "..", "build", "quarnel"))
    args = parser.parse_args()
    busy = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(args.busy)]
    failures = resets = 0
    try:
        with e2elib.Xvfb(640, 480, reset_when_idle=True) as server:
            env = server.env(LANG="C.UTF-8")
            env.pop("LC_ALL", None)
            for run in range(args.runs):
                # The harness's own clients must not reset the server before the box is up:
                # the case is the box's connection being the server's last.
                hold = e2elib.DisplayHold(server.display)
                e2elib.move_pointer(server.display, 320, 240)
                with e2elib.Process([args.viewer], env) as proc:
                    e2elib.wait_until(
                        lambda: e2elib.find_window(server.display, e2elib.WARNING_CAPTION), 20)
                    # A reset clears the root window's properties: this one shows whether the
                    # server was left without a client (and reset) after the box came.
                    e2elib.x_client(["xprop", "-root", "-f", MARK, "8s", "-set", MARK, "held"],
                                    server.display)
                    hold.end()
                    answered = e2elib.dismiss_box(server.display, e2elib.WARNING_CAPTION)
                    # The harness keeps off the server while the viewer starts: a viewer that
                    # cannot reach the display ends within these seconds.
                    code = proc.wait(3)
                    if answered and code is None:
                        proc.signal(signal.SIGTERM)
                        reset = '"held"' not in e2elib.x_client(
                            ["xprop", "-root", MARK], server.display, stdout=subprocess.PIPE,
                            text=True).stdout
                        code = proc.wait(20)
                        if code == 0 and not reset:
                            continue
                        resets += reset
                    failures += 1
                    print(f"run {run}: box answered {answered}, exit code {code}: "
                          f"{proc.stderr().strip()}", flush=True)
    finally:
        for loop in busy:
            loop.kill()
            loop.wait()
    print(f"{args.runs} runs, {failures} failed ({resets} with the viewer up after a reset)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
