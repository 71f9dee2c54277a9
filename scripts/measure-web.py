#!/usr/bin/python3
"""Measures the browser build in headless Chromium (run it with Debian's /usr/bin/python3, which
has Selenium; build the site first with scripts/build-web.sh):

- processor time of the renderer processes while the viewer animates, beside a bare page that
  runs only the same 1 ms wait loop and beside the viewer with its canvas updates left out (a
  copy of the site whose page skips putImageData), all in the same seconds (three browsers side
  by side): the last shows what the program's own loop costs apart from the browser's frames;
- the same for the viewer's page hidden (a minimised window);
- how often a 1 ms wait wakes, with scheduler.postTask and with setTimeout;
- the site's size gzipped, without the samples;
- the time from the page's start to the first exact picture: the page's own mark and the first
  screenshot that matches the model.

Prints a Markdown table. Usage: scripts/measure-web.py [seconds] [site]
"""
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

SECONDS = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0
SITE_DIR = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "build", "web", "site")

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


# The page's draw made to count and return: the program runs as ever, the canvas never changes.
DRAW = "      draw(heap, rgba, rects, drawn) {"
NO_DRAW = DRAW + """
        quarnelStats.draws++;
        if (drawn && quarnelStats.firstPicture === null) quarnelStats.firstPicture = 0;
        return;"""


def main():
    rows = []
    site = Site(SITE_DIR)
    site.add("bare.html", BARE.encode())
    undrawn = Site(SITE_DIR)
    page = os.path.join(undrawn.root, "quarnel-page.js")
    with open(page) as f:
        text = f.read()
    if DRAW not in text:
        raise SystemExit("measure-web: the page's draw is not where this script expects it")
    with open(page, "w") as f:
        f.write(text.replace(DRAW, NO_DRAW))
    viewer, bare, quiet = Browser(), Browser(), Browser()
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

        # Animating beside the bare loop and the undrawn viewer, the same seconds.
        viewer.open(site.url + "index.html?palette=samples/rainbow.pal")
        quiet.open(undrawn.url + "index.html?palette=samples/rainbow.pal")
        bare.open(site.url + "files/bare.html?use=postTask")
        wait_until(lambda: viewer.stats()["firstPicture"] is not None, 20)
        time.sleep(2)
        draws = viewer.stats()["draws"]
        v, q, b = usage_side_by_side([renderers(viewer), renderers(quiet), renderers(bare)],
                                     SECONDS)
        rate = (viewer.stats()["draws"] - draws) / SECONDS
        va, qa, ba = usage_side_by_side([all_processes(x) for x in (viewer, quiet, bare)],
                                        SECONDS)
        rows.append(("renderer, viewer animating", f"{v:.1f}% of a core, {rate:.0f} canvas "
                     "updates/s"))
        rows.append(("renderer, viewer without canvas updates", f"{q:.1f}% of a core"))
        rows.append(("renderer, bare wait loop", f"{b:.1f}% of a core"))
        rows.append(("renderer ratio viewer / bare", f"{v / b:.2f}" if b else "n/a"))
        rows.append(("renderer ratio viewer without updates / bare", f"{q / b:.2f}" if b else
                     "n/a"))
        rows.append(("whole browser, viewer / undrawn / bare",
                     f"{va:.1f}% / {qa:.1f}% / {ba:.1f}%"))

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
