"""Shared pieces of the end-to-end tests: a private Xvfb, screenshots, keys, windows, message
boxes and the programs under test (picture_model.py has what the screen must show).

Used by the Linux tests (the real build/quarnel) and the Windows tests (quarnel.exe under Wine).
Add to it rather than copy from it.
"""
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time

PICTURE_W, PICTURE_H = 640, 480
BLOCK_W, BLOCK_H = 40, 30


def free_display():
    """A display number with no X server and no lock file."""
    for n in random.sample(range(100, 900), 800):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return n
    raise RuntimeError("no free X display number")


class Xvfb:
    """A private X server, started on a free display number and stopped on exit. With
    reset_when_idle it resets whenever its last client leaves, as a bare Xvfb or an X server run
    for one program does; a client that connects during a reset is refused."""

    def __init__(self, width=640, height=480, depth=24, reset_when_idle=False):
        self.width, self.height, self.depth = width, height, depth
        self.reset_when_idle = reset_when_idle
        self.proc = None
        self.display = None

    def __enter__(self):
        for _ in range(5):
            n = free_display()
            self.proc = subprocess.Popen(
                ["Xvfb", f":{n}", "-screen", "0", f"{self.width}x{self.height}x{self.depth}",
                 "-nolisten", "tcp", *([] if self.reset_when_idle else ["-noreset"])],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.display = f":{n}"
            if wait_until(lambda: os.path.exists(f"/tmp/.X11-unix/X{n}") or
                          self.proc.poll() is not None, 10) and self.proc.poll() is None:
                if wait_until(self._answers, 10):
                    return self
            self._stop()
        raise RuntimeError("Xvfb did not start")

    def _answers(self):
        return subprocess.run(["xdpyinfo", "-display", self.display], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def _stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def __exit__(self, *exc):
        self._stop()

    def env(self, **extra):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.update(extra)
        return env


def x_client(command, display, attempts=50, check=False, **run_args):
    """Runs a client of the tests' own (xdotool, xwininfo, ...) on display. A server that resets
    when idle refuses connections while it resets; the tests' clients then try again, so that
    only the program under test meets the refusal."""
    run_args.setdefault("env", {**os.environ, "DISPLAY": display})
    for attempt in range(attempts):
        result = subprocess.run(command, stderr=subprocess.PIPE, **run_args)
        said = result.stderr if isinstance(result.stderr, str) else \
            result.stderr.decode("utf-8", "replace")
        if result.returncode == 0 or "open display" not in said or attempt == attempts - 1:
            break
        time.sleep(0.02)
    if result.returncode != 0:
        sys.stderr.write(said)
    if check:
        result.check_returncode()
    return result


class DisplayHold:
    """Keeps one client of the tests' own connected (xprop -spy), so that a server that resets
    when idle does not reset while the tests' clients come and go. end() lets go."""

    def __init__(self, display):
        for _ in range(50):
            self.proc = subprocess.Popen(
                ["xprop", "-display", display, "-root", "-spy", "_QUARNEL_TESTS_HOLD"],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            # It prints the property once connected; refused in a reset, it ends at once.
            if self.proc.stdout.readline():
                return
            self.proc.wait()
        raise RuntimeError("xprop could not hold the display")

    def end(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait()
        self.proc.stdout.close()


def wait_until(predicate, timeout, interval=0.05):
    """Polls predicate until it is true or timeout seconds pass; returns its last answer."""
    end = time.monotonic() + timeout
    while True:
        answer = predicate()
        if answer or time.monotonic() >= end:
            return answer
        time.sleep(interval)


class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def save_png(self, path):
        subprocess.run(["convert", f"ppm:-", path], input=self.to_ppm(), check=True)

    def to_ppm(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + bytes(self.rgb)


def parse_ppm(data):
    """A binary P6 image with 8-bit samples, as ImageMagick writes it."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("not an 8-bit P6 image")
    width, height = int(fields[1]), int(fields[2])
    pos += 1
    return Image(width, height, data[pos:pos + 3 * width * height])


def screenshot(display):
    """The whole root window, as an Image."""
    out = subprocess.run(["import", "-display", display, "-window", "root", "-depth", "8", "ppm:-"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
    return parse_ppm(out)


class Geometry:
    """Where the 640 x 480 picture lands on a screen: scaled as large as fits, 4:3, centred."""

    def __init__(self, screen_w, screen_h):
        self.scale = min(screen_w / PICTURE_W, screen_h / PICTURE_H)
        self.w = int(PICTURE_W * self.scale)
        self.h = int(PICTURE_H * self.scale)
        self.x0 = (screen_w - self.w) // 2
        self.y0 = (screen_h - self.h) // 2

    def to_screen(self, px, py):
        """The first screen pixel that shows picture point (px, py): screen column x of the
        picture shows picture column x * 640 // w (nearest neighbour), so picture column px
        starts at ceil(px * w / 640); rows alike."""
        return (self.x0 + -(-px * self.w // PICTURE_W), self.y0 + -(-py * self.h // PICTURE_H))


def key(display, *keys, delay_ms=30):
    """Sends keys (X keysym names: Escape, Prior, Next, KP_Add, KP_Subtract, Return)."""
    x_client(["xdotool", "key", "--delay", str(delay_ms), *keys], display, check=True)


def move_pointer(display, x, y):
    """Without a window manager the keys go where the pointer is."""
    x_client(["xdotool", "mousemove", str(x), str(y)], display, check=True)


def random_palette(seed, low=0, high=63):
    """768 bytes of 6-bit components, reproducible from the seed."""
    rng = random.Random(seed)
    return bytes(rng.randint(low, high) for _ in range(768))


# ---- Windows and message boxes ----

VIEWER_TITLE = "Quarnel Pallette Demo"
WARNING_CAPTION = "Tintrel"

_WINDOW_LINE = re.compile(
    r'^\s*(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \(.*\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+'
    r'\+(-?\d+)\+(-?\d+)\s*$')


class Window:
    def __init__(self, wid, name, w, h, x, y):
        self.id, self.name, self.w, self.h, self.x, self.y = wid, name, w, h, x, y

    def centre(self):
        return self.x + self.w // 2, self.y + self.h // 2

    def __repr__(self):
        return f"{self.id} {self.name!r} {self.w}x{self.h}+{self.x}+{self.y}"


def windows(display):
    """Every window below the root, with its name (None if it has none) and its place on the
    screen, from xwininfo (it reads UTF-8 names that old xdotool misses)."""
    out = x_client(["xwininfo", "-display", display, "-root", "-tree"], display,
                   stdout=subprocess.PIPE, text=True, errors="replace").stdout
    found = []
    for line in out.splitlines():
        m = _WINDOW_LINE.match(line)
        if m:
            wid, name, w, h, x, y = m.groups()
            found.append(Window(wid, name, int(w), int(h), int(x), int(y)))
    return found


def find_window(display, name):
    """The first window of that exact name, or None."""
    for w in windows(display):
        if w.name == name:
            return w
    return None


def dismiss_box(display, title, timeout=20, interval=0.3, settle=0):
    """Answers a message box with Return once it is up; False if it never comes or never goes.
    A box takes keys only while it has the focus, which without a window manager follows the
    pointer; the first keys may come before the box listens, so they are repeated every interval
    seconds until it is gone. settle is how long to give the box to go after each Return before
    the next one."""
    box = wait_until(lambda: find_window(display, title), timeout)
    if not box:
        return False

    def gone():
        current = find_window(display, title)
        if current is None:
            return True
        move_pointer(display, *current.centre())
        x_client(["xdotool", "windowfocus", current.id], display, stdout=subprocess.DEVNULL,
                 timeout=10)
        key(display, "Return")
        return wait_until(lambda: find_window(display, title) is None, settle)

    return wait_until(gone, timeout, interval=interval)


def screen_size(display):
    out = subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True).stdout
    m = re.search(r"dimensions:\s+(\d+)x(\d+) pixels", out)
    return (int(m.group(1)), int(m.group(2))) if m else None


# ---- Programs under test ----

class Process:
    """A program run in a process group of its own, its standard error kept, so that cleanup also
    ends its children (SDL forks one for each message box, and a process sitting in one ignores
    SIGTERM; Wine starts several)."""

    def __init__(self, command, env, stdin=subprocess.DEVNULL):
        self.stderr_file = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(command, env=env, stdin=stdin, stdout=subprocess.DEVNULL,
                                     stderr=self.stderr_file, start_new_session=True)
        self.pid = self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout):
        """The exit code, or None if it is still running after timeout seconds."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def signal(self, sig):
        self.proc.send_signal(sig)

    def stderr(self):
        self.stderr_file.seek(0)
        return self.stderr_file.read().decode("utf-8", "replace")

    def kill(self):
        try:
            os.killpg(self.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        self.proc.wait()

    def end(self):
        """Kills what is left of it and lets its standard error go."""
        self.kill()
        self.stderr_file.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.end()
