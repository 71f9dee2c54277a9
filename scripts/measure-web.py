#!/usr/bin/python3
"""Measures the browser build in headless Chromium (run it with Debian's /usr/bin/python3, which
has Selenium; build the site first with scripts/build-web.sh):

- processor time of the renderer processes while the viewer animates, beside a bare page that
  runs only the same 1 ms wait loop, beside the honest floor of an animating page (the same wait
  loop plus as many canvas updates a second, of the same size, as the viewer made in a first
  measurement) and beside the viewer with its canvas updates left out (a copy of the site whose
  page skips putImageData), all in the same seconds (four browsers side by side);
- the same for the viewer's page hidden (a minimised window);
- how often a 1 ms wait wakes, with scheduler.postTask and with setTimeout;
- the site's size gzipped, without the samples;
- the time from the page's start to the first exact picture: the page's own mark and the first
  screenshot that matches the model.

Prints a Markdown table. Usage: scripts/measure-web.py [seconds] [site]
"""
import argparse
import gzip
import os
import statistics
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "web"))
from weblib import Browser, Site, wait_until  # noqa: E402
from picture_model import (animated_problems, block_colours, fixed_colours,  # noqa: E402
                           picture_mismatches)

SECONDS = 10.0
SITE_DIR = os.path.join(here, "..", "build", "web", "site")

# The viewer's wait loop and nothing else: the same page.wait as quarnel-page.js, a clock read
# per turn as the program's GetTickCount, counting its turns.
BARE = """<!DOCTYPE html><meta charset="utf-8"><title>bare</title><body style="background:#000">
<script>
const use = new URLSearchParams(location.search).get("use") || "postTask";
const later = use === "postTask" ? (ms, done) => scheduler.postTask(done, { delay: ms })
                                 : (ms, done) => setTimeout(done, ms);
window.turns = 0;
(async () => {
  for (;;) {
    await new Promise((resolve) => later(1, resolve));
    performance.now();
    turns++;
  }
})();
</script>
"""


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except OSError:
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        for c in children.get(p, []):
            out.append(c)
            todo.append(c)
    return out


def renderers(browser):
    found = []
    for pid in descendants(browser.driver.service.process.pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"--type=renderer" in f.read():
                    found.append(pid)
        except OSError:
            pass
    return found


def all_processes(browser):
    return descendants(browser.driver.service.process.pid)


def usage(pids, seconds):
    """Percent of one core used by the processes over the seconds."""
    hz = os.sysconf("SC_CLK_TCK")
    before = {p: cpu_ticks(p) for p in pids}
    time.sleep(seconds)
    total = 0
    for p, t in before.items():
        try:
            total += cpu_ticks(p) - t
        except OSError:
            pass
    return 100.0 * total / hz / seconds


def usage_side_by_side(groups, seconds):
    hz = os.sysconf("SC_CLK_TCK")
    before = [{p: cpu_ticks(p) for p in pids} for pids in groups]
    time.sleep(seconds)
    result = []
    for b in before:
        total = 0
        for p, t in b.items():
            try:
                total += cpu_ticks(p) - t
            except OSError:
                pass
        result.append(100.0 * total / hz / seconds)
    return result


def gzipped_size(folder):
    total, parts = 0, []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                size = len(gzip.compress(f.read(), 9))
            total += size
            parts.append(f"{name} {size / 1024:.1f}")
    return total, parts


# The floor of an animating page: the bare loop, and at the viewer's rate a canvas update of the
# viewer's mean size (a w x h rectangle of new colours each time, so that every update is a real
# change for the browser to show) on a 640 x 480 canvas scaled and placed as the viewer's.
FLOOR = """<!DOCTYPE html><meta charset="utf-8"><title>floor</title>
<style>html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
#c { position: absolute; image-rendering: pixelated; }</style>
<body><canvas id="c" width="640" height="480"></canvas>
<script>
const q = new URLSearchParams(location.search);
const rate = Number(q.get("rate")), w = Number(q.get("w")), h = Number(q.get("h"));
const canvas = document.getElementById("c");
const scale = Math.min(innerWidth / 640, (innerHeight - 40) / 480);
canvas.style.width = `${Math.floor(640 * scale)}px`;
canvas.style.height = `${Math.floor(480 * scale)}px`;
const context = canvas.getContext("2d", { alpha: false });
const image = context.createImageData(640, 480);
const later = (ms, done) => scheduler.postTask(done, { delay: ms });
window.turns = 0;
window.draws = 0;
(async () => {
  let next = performance.now();
  for (;;) {
    await new Promise((resolve) => later(1, resolve));
    const now = performance.now();
    turns++;
    if (rate > 0 && now >= next) {
      next += 1000 / rate;
      if (next < now) next = now;
      image.data.fill(draws * 37 % 256);
      const x = (draws * 41) % (640 - w), y = (draws * 29) % (480 - h);
      context.putImageData(image, 0, 0, x, y, w, h);
      draws++;
    }
  }
})();
</script>
"""

# The page's draw made to count and return: the program runs as ever, the canvas never changes.
DRAW = "      draw(heap, rgba, rects, drawn) {"
NO_DRAW = DRAW + """
        quarnelStats.draws++;
        if (drawn && quarnelStats.firstPicture === null) quarnelStats.firstPicture = 0;
        return;"""


# The page's draw made to add up the area of its rectangles as well.
AREA = """        for (let i = 0; i < rects.length; i += 4)
          context.putImageData(image, 0, 0, rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);"""
COUNTED_AREA = AREA + """
        for (let i = 0; i < rects.length; i += 4)
          quarnelStats.area = (quarnelStats.area || 0) + rects[i + 2] * rects[i + 3];"""


def patch_page(site, old, new, what):
    """The served copy's quarnel-page.js with OLD made NEW (the script's probes)."""
    page = os.path.join(site.root, "quarnel-page.js")
    with open(page) as f:
        text = f.read()
    if old not in text:
        raise SystemExit(f"measure-web: the page's {what} is not where this script expects it")
    with open(page, "w") as f:
        f.write(text.replace(old, new))


def parse_arguments():
    parser = argparse.ArgumentParser(
        description="Measures the browser build in headless Chromium: processor time beside a "
                    "bare wait loop and beside an animating page's floor, waits, size, start. "
                    "Run it with /usr/bin/python3 after scripts/build-web.sh.")
    parser.add_argument("seconds", nargs="?", type=float, default=SECONDS,
                        help="seconds of each side-by-side measurement (default %(default)s; "
                             "the ratios are percentages of a core, %% of one CPU)")
    parser.add_argument("site", nargs="?", default=SITE_DIR,
                        help="the site to measure (default: build/web/site)")
    return parser.parse_args()


def main():
    global SECONDS, SITE_DIR
    arguments = parse_arguments()
    SECONDS, SITE_DIR = arguments.seconds, arguments.site
    rows = []
    site = Site(SITE_DIR)
    site.add("bare.html", BARE.encode())
    site.add("floor.html", FLOOR.encode())
    patch_page(site, AREA, COUNTED_AREA, "drawing")
    undrawn = Site(SITE_DIR)
    patch_page(undrawn, DRAW, NO_DRAW, "draw")
    viewer, bare, quiet, floor = Browser(), Browser(), Browser(), Browser()
    try:
        # Wakes per second of a 1 ms wait.
        for use in ("postTask", "setTimeout"):
            bare.open(site.url + f"files/bare.html?use={use}")
            time.sleep(1)
            t0 = bare.js("return [turns, performance.now()]")
            time.sleep(2)
            t1 = bare.js("return [turns, performance.now()]")
            rate = (t1[0] - t0[0]) * 1000 / (t1[1] - t0[1])
            rows.append((f"1 ms wait with {use}", f"{rate:.0f} wakes/s ({1000 / rate:.2f} ms)"))

        # The viewer's own rate and mean update size, for the floor page.
        viewer.open(site.url + "index.html?palette=samples/rainbow.pal")
        wait_until(lambda: viewer.stats()["firstPicture"] is not None, 20)
        time.sleep(2)
        d0, a0, t0 = viewer.js("return [quarnelStats.draws, quarnelStats.area || 0, "
                               "performance.now()]")
        time.sleep(min(SECONDS, 5))
        d1, a1, t1 = viewer.js("return [quarnelStats.draws, quarnelStats.area || 0, "
                               "performance.now()]")
        viewer_rate = (d1 - d0) * 1000 / (t1 - t0)
        mean_area = (a1 - a0) / max(d1 - d0, 1)
        side = max(1, min(479, round(mean_area ** 0.5)))
        floor_w, floor_h = side, max(1, min(479, round(mean_area / side)))

        # Animating beside the bare loop, the floor and the undrawn viewer, the same seconds.
        quiet.open(undrawn.url + "index.html?palette=samples/rainbow.pal")
        bare.open(site.url + "files/bare.html?use=postTask")
        floor.open(site.url + f"files/floor.html?rate={viewer_rate:.1f}&w={floor_w}&h={floor_h}")
        time.sleep(2)
        draws = viewer.stats()["draws"]
        floor_draws = floor.js("return draws")
        v, q, b, f = usage_side_by_side(
            [renderers(viewer), renderers(quiet), renderers(bare), renderers(floor)], SECONDS)
        rate = (viewer.stats()["draws"] - draws) / SECONDS
        floor_rate = (floor.js("return draws") - floor_draws) / SECONDS
        va, qa, ba, fa = usage_side_by_side([all_processes(x) for x in (viewer, quiet, bare,
                                                                        floor)], SECONDS)
        rows.append(("renderer, viewer animating", f"{v:.1f}% of a core, {rate:.0f} canvas "
                     f"updates/s of {mean_area:.0f} pixels on average"))
        rows.append(("renderer, animating floor", f"{f:.1f}% of a core, {floor_rate:.0f} "
                     f"updates/s of {floor_w} x {floor_h} pixels"))
        rows.append(("renderer, viewer without canvas updates", f"{q:.1f}% of a core"))
        rows.append(("renderer, bare wait loop", f"{b:.1f}% of a core"))
        rows.append(("renderer ratio viewer / animating floor (goal at most 1.1)",
                     f"{v / f:.2f}" if f else "n/a"))
        rows.append(("renderer ratio viewer / bare", f"{v / b:.2f}" if b else "n/a"))
        rows.append(("renderer ratio viewer without updates / bare", f"{q / b:.2f}" if b else
                     "n/a"))
        rows.append(("whole browser, viewer / floor / undrawn / bare",
                     f"{va:.1f}% / {fa:.1f}% / {qa:.1f}% / {ba:.1f}%"))
        rows.append(("whole browser ratio viewer / floor", f"{va / fa:.2f}" if fa else "n/a"))

        # Hidden: a minimised window.
        viewer.driver.minimize_window()
        wait_until(lambda: viewer.js("return document.visibilityState") == "hidden", 5)
        time.sleep(2)
        draws = viewer.stats()["draws"]
        h = usage(renderers(viewer), SECONDS)
        hidden_draws = viewer.stats()["draws"] - draws
        rows.append(("renderer, viewer hidden", f"{h:.2f}% of a core, {hidden_draws} draws"))
        viewer.driver.maximize_window()

        # Load to first exact picture.
        palette = open(os.path.join(SITE_DIR, "samples", "rainbow.pal"), "rb").read()
        marks, shots = [], []
        for _ in range(5):
            viewer.open(site.url + "index.html?palette=samples/rainbow.pal")
            start = time.monotonic()

            def exact():
                image, geometry = viewer.area_image()
                return (not picture_mismatches(image, fixed_colours(palette), geometry) and
                        not animated_problems(block_colours(image, geometry))[0])

            if wait_until(exact, 20, interval=0.01):
                shots.append(1000 * (time.monotonic() - start))
            marks.append(viewer.js("return quarnelStats.firstPicture"))
        rows.append(("page start to first picture (page's mark)",
                     f"median {statistics.median(marks):.0f} ms of {len(marks)}"))
        rows.append(("page opened to first exact screenshot",
                     f"median {statistics.median(shots):.0f} ms of {len(shots)}"
                     if shots else "never"))
    finally:
        viewer.close()
        floor.close()
        bare.close()
        quiet.close()
        site.close()
        undrawn.close()

    total, parts = gzipped_size(SITE_DIR)
    rows.append(("site gzipped, without samples", f"{total / 1024:.1f} KB ({', '.join(parts)})"))

    print("| measure | result |")
    print("|---|---|")
    for name, value in rows:
        print(f"| {name} | {value} |")


if __name__ == "__main__":
    main()
