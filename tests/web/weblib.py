"""The web tests' pieces: the site served on 127.0.0.1, headless Chromium driven by Selenium,
screenshots decoded, and the page's state read back. What the picture must show comes from the
desktop tests' model (tests/e2e/picture_model.py)."""
import contextlib
import functools
import http.server
import os
import shutil
import socket
import struct
import sys
import tempfile
import threading
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2elib import Geometry, Image, wait_until  # noqa: E402

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
# Headless as root: no sandbox; nothing that reaches out to the network or updates itself.
CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                  "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync"]

W1 = "Warning: Palette file is not specified\nOnly animated colors will be shown"
W2 = "Warning: Unable open input file\nOnly animated colors will be shown"


def decode_png(data):
    """An 8-bit RGB, RGBA or palette PNG, not interlaced, as an RGB Image."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width, plte = 8, [], None, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 3, 6) or interlace:
                raise ValueError(f"PNG of depth {depth}, colour type {colour}")
            channels = {2: 3, 3: 1, 6: 4}[colour]
        elif kind == b"PLTE":
            plte = body
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 255
            elif kind == 4:
                corner = previous[i - channels] if i >= channels else 0
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else
                                      up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    rgb = bytearray()
    for line in rows:
        if channels == 3:
            rgb += line
        elif channels == 1:
            for index in line:
                rgb += plte[3 * index:3 * index + 3]
        else:
            for i in range(0, stride, 4):
                rgb += line[i:i + 3]
    return Image(width, height, bytes(rgb))


def encode_png(width, height, samples, colour=2, depth=8, extra=()):
    """A PNG of the given samples (one bytes object per row, unfiltered), colour type colour
    (0 grey, 2 RGB, 6 RGBA) and bit depth; extra chunks (kind, body) go before IDAT."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + row for row in samples)
    assert len(samples) == height
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)) +
            b"".join(chunk(kind, body) for kind, body in extra) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def crop(image, x, y, w, h):
    rows = [image.rgb[3 * ((y + r) * image.width + x):3 * ((y + r) * image.width + x + w)]
            for r in range(h)]
    return Image(w, h, b"".join(rows))


class _Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json"}

    def log_message(self, *args):
        pass

    def parse_request(self):
        ok = super().parse_request()
        self.server.requests.append(self.requestline + "\n" + str(self.headers))
        return ok


class _Server(http.server.ThreadingHTTPServer):
    """Keeps its open connections, so that stopping it ends them too: Chromium opens connections
    ahead of its requests, and a handler thread waiting on one would answer after the stop."""

    # socketserver listens with a backlog of 5. A service worker's install asks for every file
    # of the site at once; on a loaded machine the backlog fills, the kernel drops the rest of
    # the connection attempts, and Chromium retries each after 1, 3, 7... seconds.
    request_queue_size = 128

    def __init__(self, *args):
        self.open_sockets = set()
        self.lock = threading.Lock()
        super().__init__(*args)

    def process_request(self, request, client_address):
        with self.lock:
            self.open_sockets.add(request)
        super().process_request(request, client_address)

    def shutdown_request(self, request):
        with self.lock:
            self.open_sockets.discard(request)
        super().shutdown_request(request)

    def end_connections(self):
        with self.lock:
            sockets = list(self.open_sockets)
        for s in sockets:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


class Site:
    """A copy of the site with the test's own files under files/, served on 127.0.0.1 from a
    free port."""

    def __init__(self, site):
        self.root = tempfile.mkdtemp(prefix="quarnel-web-")
        shutil.copytree(site, self.root, dirs_exist_ok=True)
        os.makedirs(os.path.join(self.root, "files"), exist_ok=True)
        self.server = None
        # Every request's line and headers, as the server saw them, across restarts.
        self.requests = []
        self._serve(0)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"

    def _serve(self, port):
        handler = functools.partial(_Quiet, directory=self.root)
        self.server = _Server(("127.0.0.1", port), handler)
        self.server.requests = self.requests
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        """The server goes away, the files stay."""
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.server.end_connections()
            self.server = None

    def serve_again(self):
        """The server back on the same address (the same origin for the browser)."""
        if not self.server:
            self._serve(int(self.url.rsplit(":", 1)[1].strip("/")))

    def add(self, name, data):
        """Puts a file at files/NAME; returns its path on this machine."""
        path = os.path.join(self.root, "files", name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def close(self):
        self.stop()
        shutil.rmtree(self.root, ignore_errors=True)


class Browser:
    """Headless Chromium with a fresh profile, its viewport set to exact sizes. With an X display
    it runs in a window there instead: headless Chromium gives every window the focus at once."""

    def __init__(self, display=None, downloads=None):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        self.profile = tempfile.mkdtemp(prefix="quarnel-chromium-")
        options = webdriver.ChromeOptions()
        flags = [f for f in CHROMIUM_FLAGS if not (display and f == "--headless")]
        for flag in flags + [f"--user-data-dir={self.profile}"]:
            options.add_argument(flag)
        if downloads:
            # A page's downloads land in that folder without a question.
            options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                                      "download.prompt_for_download": False})
        options.binary_location = CHROMIUM
        env = dict(os.environ, DISPLAY=display) if display else None
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER, env=env), options=options)

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def open(self, url, width=1024, height=808):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        self.driver.get(url)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def stats(self):
        return self.js("return Object.assign({}, window.quarnelStats)")

    def screenshot(self):
        return decode_png(self.driver.get_screenshot_as_png())

    def rect(self, element_id):
        r = self.js("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                    "return [r.left, r.top, r.width, r.height];", element_id)
        return tuple(round(v) for v in r)

    def area_image(self):
        """The screenshot's part that is the picture's area (the page without its bar), and
        where the picture must land in it."""
        x, y, w, h = self.rect("area")
        return crop(self.screenshot(), x, y, w, h), Geometry(w, h)

    def key(self, code, key, vk, repeat=False, text=""):
        """One real key press, as the keyboard's code, key and platform key code say; a key
        with text (Enter) sends its character too."""
        for kind in ("keyDown" if text else "rawKeyDown", "keyUp"):
            event = {"type": kind, "code": code, "key": key, "windowsVirtualKeyCode": vk,
                     "nativeVirtualKeyCode": vk, "autoRepeat": repeat and kind != "keyUp"}
            if text and kind == "keyDown":
                event["text"] = event["unmodifiedText"] = text
            self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", event)

    def click(self, selector):
        self.driver.find_element("css selector", selector).click()

    def drop(self, *paths):
        """Files dragged from the desktop and dropped on the picture."""
        data = {"items": [], "files": list(paths), "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.driver.execute_cdp_cmd("Input.dispatchDragEvent",
                                        {"type": kind, "x": 200, "y": 200, "data": data})

    def choose(self, path):
        self.driver.find_element("id", "file").send_keys(path)

    def box(self):
        """(caption, text) of the open message box, or None."""
        return self.js("const b = document.getElementById('box'); return b.open ? "
                       "[document.getElementById('box-caption').textContent, "
                       "document.getElementById('box-text').textContent] : null")


@contextlib.contextmanager
def site_and_browser(site_dir):
    site = Site(site_dir)
    try:
        browser = Browser()
        try:
            yield site, browser
        finally:
            browser.close()
    finally:
        site.close()
