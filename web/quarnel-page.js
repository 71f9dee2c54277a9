// The page around the viewer: starts the program (quarnel.js, one module instance per run) on a
// palette file, queues its input, draws its canvas, shows its boxes and its end.
"use strict";

(() => {
  // The device's input items (platform/web/browser.h).
  const INPUT_KEY = 0x10000, INPUT_REPEAT = 0x100, INPUT_ACTIVATE = 0x20000, INPUT_CLOSE = 0x30000;
  // Keys pile up no further while the program is busy (a box is up): the rest are dropped.
  const MOST_QUEUED = 256;
  const WIDTH = 640, HEIGHT = 480;

  const KEYS = new Map([["Escape", 27], ["PageUp", 33], ["PageDown", 34],
                        ["NumpadAdd", 107], ["NumpadSubtract", 109]]);

  const $ = (id) => document.getElementById(id);
  const area = $("area"), canvas = $("picture"), panel = $("panel"), note = $("note");
  const context = canvas.getContext("2d", { alpha: false });

  // The program's virtual-key code for a key, or 0.
  function virtualKey(event) {
    // Keypad 9 and 3 without NumLock are Page Up and Page Down, as the platform has them.
    if (event.code === "Numpad9" && event.key === "PageUp") return 33;
    if (event.code === "Numpad3" && event.key === "PageDown") return 34;
    return KEYS.get(event.code) || 0;
  }

  function pageActive() {
    return document.visibilityState === "visible" && document.hasFocus();
  }

  // Waits about ms milliseconds, then calls done.
  const later = (globalThis.scheduler && scheduler.postTask)
    // Chromium: setTimeout chained from its own callbacks is held to 4 ms at least; a task
    // posted with a delay is not.
    ? (ms, done) => { scheduler.postTask(done, { delay: ms }); }
    : (ms, done) => { setTimeout(done, ms); };

  // ---- One run of the program ----

  // Fetched and compiled once: every run instantiates the viewer's module and every file the
  // decision's, so that a page once loaded opens files without the network.
  function compiled(file) {
    const module = fetch(file).then((response) => {
      if (!response.ok) throw new Error(`${file}: ${response.status}`);
      return response.arrayBuffer();
    }).then((bytes) => WebAssembly.compile(bytes));
    module.catch(() => {}); // a run or a file opened later says why it could not start
    return module;
  }
  const viewerWasm = compiled("quarnel.wasm");
  const decisionWasm = compiled("quarnel-decide.wasm");

  // A new instance of a module: the viewer's (createQuarnel) with page, the run's page object,
  // or the decision's (createQuarnelDecision), whose page is null.
  async function instantiate(create, wasm, options) {
    const module = await wasm;
    let failed;
    const failure = new Promise((_, reject) => { failed = reject; });
    return Promise.race([failure, create(Object.assign({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module),
                                                      failed);
        return {};
      },
      printErr: (text) => console.warn(text),
    }, options))]);
  }

  const newViewer = (page, onAbort) =>
    instantiate(createQuarnel, viewerWasm, { page, onAbort });
  const newDecision = () =>
    instantiate(createQuarnelDecision, decisionWasm, { onAbort: () => {} });

  let run = null;      // the running program's page object, or null
  let pending = null;  // what to open once the running program has ended
  // What the tests and the benchmark read: runs started, canvas updates, the time of the first
  // whole picture and how the last run ended.
  // refused: the last file refused while a run went on.
  window.quarnelStats = { runs: 0, draws: 0, firstPicture: null, ended: null, refused: null };

  function makePage() {
    const queue = [];
    let wake = null;
    let image = null;
    const page = {
      push(item) {
        if (queue.length < MOST_QUEUED) queue.push(item);
        if (wake) wake();
      },
      nextInput() { return queue.length ? queue.shift() : 0; },
      wait(ms) {
        if (queue.length) return Promise.resolve();
        return new Promise((resolve) => {
          let done = false;
          wake = () => { if (!done) { done = true; wake = null; resolve(); } };
          later(ms, wake);
        });
      },
      windowOpened(title) {
        document.title = title;
        page.push(INPUT_ACTIVATE | (pageActive() ? 1 : 0));
      },
      showCanvas(shown) {
        if (shown) {
          context.fillStyle = "#000";
          context.fillRect(0, 0, WIDTH, HEIGHT);
        }
        canvas.hidden = !shown;
        panel.hidden = true;
        fit();
      },
      draw(heap, rgba, rects, drawn) {
        // A view of the program's memory: nothing is copied until putImageData.
        if (!image || image.data.buffer !== heap.buffer || image.data.byteOffset !== rgba)
          image = new ImageData(new Uint8ClampedArray(heap.buffer, rgba, WIDTH * HEIGHT * 4),
                                WIDTH, HEIGHT);
        quarnelStats.draws++;
        for (let i = 0; i < rects.length; i += 4)
          context.putImageData(image, 0, 0, rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);
        // The program draws once, the grid; from then on the canvas shows the whole picture.
        if (drawn && quarnelStats.firstPicture === null)
          quarnelStats.firstPicture = performance.now();
      },
      box: showBox,
      showPointer(shown) { area.classList.toggle("no-pointer", !shown); },
      ended(code) { finish(page, `exit code ${code}`); },
    };
    return page;
  }

  // The buttons that speak to the viewer do nothing without one.
  function enableControls(running) {
    for (const button of document.querySelectorAll("#bar button[data-key], #full"))
      button.disabled = !running;
  }

  function finish(page, what) {
    if (run !== page) return;
    run = null;
    enableControls(false);
    quarnelShare.shown(null);
    quarnelStats.ended = what;
    canvas.hidden = true;
    area.classList.remove("no-pointer");
    document.title = "Quarnel Pallette Demo";
    showPanel(what);
    // The viewer gave the screen back, as the desktop's does when it ends.
    if (!pending && document.fullscreenElement) document.exitFullscreen().catch(() => {});
    if (pending) {
      const next = pending;
      pending = null;
      start(next);
    }
  }

  // A file name the in-memory file system takes as it is: no folders, nothing hidden.
  function safeName(name) {
    const cleaned = String(name).replace(/[^A-Za-z0-9._-]/g, "_").slice(-64);
    return /^\.*$/.test(cleaned) ? "palette" : cleaned;
  }

  // Starts the program on a palette: { name, bytes, note, said } (bytes null for a file that
  // could not be had; note what the decision said of it, or why the file is not there; said what
  // the page says first), or
  // { none: true } for a start without a file.
  async function start(source) {
    if (run) {
      // One program at a time: this one ends first, as Esc would end it.
      pending = source;
      run.push(INPUT_CLOSE);
      return;
    }
    const page = makePage();
    run = page;
    enableControls(true);
    quarnelStats.runs++;
    quarnelStats.firstPicture = null;
    showNote(source.said);
    let module;
    try {
      module = await newViewer(page, (what) => finish(page, `the viewer stopped: ${what}`));
    } catch (error) {
      finish(page, `the viewer could not start: ${error}`);
      return;
    }
    const args = [];
    if (!source.none) {
      const path = "/palette/" + safeName(source.name);
      module.FS.mkdir("/palette");
      if (source.bytes) {
        module.FS.writeFile(path, source.bytes);
        showNote(source.said, source.note ? `${source.name}: ${source.note}` : source.name);
      } else {
        // The program's own warning tells the user the file is not there.
        showNote(source.said,
                 `${source.name}: ${source.note || "the file could not be loaded"}`);
      }
      args.push(path);
    }
    // Save as writes through the formats library's module, made the first time it is needed.
    if (source.bytes) quarnelShare.shown({ name: source.name, bytes: source.bytes, newDecision });
    module.callMain(args);
  }

  function showNote(...parts) {
    note.textContent = parts.filter(Boolean).join(" ");
    note.setAttribute("aria-expanded", "false");
    foldNote();
  }

  // A note longer than its line is marked, and opens to its whole text on a tap or a click.
  function foldNote() {
    const expanded = note.getAttribute("aria-expanded") === "true";
    const long = expanded || note.scrollWidth > note.clientWidth + 1;
    note.classList.toggle("long", long);
    if (long) {
      note.setAttribute("role", "button");
      note.tabIndex = 0;
      note.title = expanded ? "Show one line" : "Show the whole note";
    } else {
      note.setAttribute("role", "status");
      note.removeAttribute("tabindex");
      note.removeAttribute("title");
    }
  }
  function toggleNote() {
    if (!note.classList.contains("long")) return;
    const expanded = note.getAttribute("aria-expanded") === "true";
    note.setAttribute("aria-expanded", expanded ? "false" : "true");
    foldNote();
  }
  note.addEventListener("click", toggleNote);
  note.addEventListener("keydown", (event) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      toggleNote();
    }
  });
  new ResizeObserver(foldNote).observe(note);

  // A file the page will not give the viewer: a running palette goes on, and the note says why;
  // otherwise the start panel says it.
  function refuse(said, why) {
    if (run) {
      quarnelStats.refused = why;
      showNote(said, why);
    } else {
      quarnelStats.ended = why;
      showNote(said);
      showPanel(why);
    }
  }

  // ---- What a file is: the formats library's decision (glue/decide.cpp) ----

  const RESULT_PIXELS_WANTED = 2;

  // Opens a file: read(most) gives at most that many of its first bytes (null when the file
  // could not be had). The decision runs in an instance of its own, so a file refused while a
  // palette runs leaves that run alone.
  async function open(name, read, said) {
    let module;
    try {
      module = await newDecision();
    } catch (error) {
      refuse(said, `the viewer could not start: ${error}`);
      return;
    }
    let decided;
    try {
      // One byte past the limit tells a cut file: it is refused, never read as whole.
      const limit = module._quarnel_input_limit();
      const bytes = await read(limit + 1);
      if (!bytes) {
        start({ name, bytes: null, said });
        return;
      }
      const cut = bytes.length > limit;
      decided = await decide(module, name, cut ? bytes.subarray(0, limit) : bytes, cut);
    } catch (error) {
      decided = { refused: true, note: `${name}: the file could not be read: ${error}` };
    }
    if (decided.refused) refuse(said, decided.note);
    else start({ name, bytes: decided.bytes, note: decided.note, said });
  }

  // { bytes, note } for the viewer, or { refused: true, note } with the reason.
  async function decide(module, name, bytes, cut) {
    const text = new TextEncoder().encode(name + "\0");
    const at = module._malloc(Math.max(bytes.length, 1));
    const nameAt = module._malloc(text.length);
    try {
      if (!at || !nameAt)
        return { refused: true, note: `${name}: there is not enough memory to read this file` };
      module.HEAPU8.set(bytes, at);
      module.HEAPU8.set(text, nameAt);
      let result = module._quarnel_convert(nameAt, at, bytes.length, cut ? 1 : 0);
      if (result === RESULT_PIXELS_WANTED) {
        await givePixels(module, bytes);
        result = module._quarnel_convert(nameAt, at, bytes.length, cut ? 1 : 0);
      }
      const what = module.UTF8ToString(module._quarnel_conversion_note());
      if (result < 0 || result === RESULT_PIXELS_WANTED)
        return { refused: true, note: what || `${name}: the file could not be read` };
      const out = module._quarnel_converted();
      return { bytes: module.HEAPU8.slice(out, out + module._quarnel_converted_size()),
               note: what };
    } finally {
      if (at) module._free(at);
      if (nameAt) module._free(nameAt);
    }
  }

  // A strip's pixels, decoded by the browser as the file's numbers (no colour management), handed
  // to the library's strip rule; or why they could not be had.
  async function givePixels(module, bytes) {
    const width = module._quarnel_wanted_width(), height = module._quarnel_wanted_height();
    let bitmap;
    try {
      bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                       { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    } catch (error) {
      tellPixelsFailed(module, String(error && error.message || error));
      return;
    }
    try {
      if (bitmap.width !== width || bitmap.height !== height) {
        tellPixelsFailed(module, `the browser decoded ${bitmap.width} x ${bitmap.height} pixels`);
        return;
      }
      const at = module._quarnel_pixels(width, height);
      if (!at) {
        tellPixelsFailed(module, "there is no memory for its pixels");
        return;
      }
      copyPixels(bitmap, module.HEAPU8, at);
    } catch (error) {
      tellPixelsFailed(module, String(error && error.message || error));
    } finally {
      bitmap.close();
    }
  }

  // Chromium gives a canvas of a side above 32767 pixels no pixels and says nothing, and a strip
  // may be 1 x 100000: the image is read in tiles small enough for any canvas.
  const TILE = 2048;

  // The bitmap's RGBA pixels, row by row, into heap at `at`.
  function copyPixels(bitmap, heap, at) {
    const width = bitmap.width, height = bitmap.height;
    const tileWidth = Math.min(width, TILE), tileHeight = Math.min(height, TILE);
    const surface = typeof OffscreenCanvas === "function"
      ? new OffscreenCanvas(tileWidth, tileHeight)
      : Object.assign(document.createElement("canvas"), { width: tileWidth, height: tileHeight });
    const context = surface.getContext("2d", { willReadFrequently: true });
    if (!context) throw new Error("the browser gave no canvas to decode it in");
    for (let y0 = 0; y0 < height; y0 += TILE) {
      for (let x0 = 0; x0 < width; x0 += TILE) {
        const w = Math.min(TILE, width - x0), h = Math.min(TILE, height - y0);
        context.clearRect(0, 0, tileWidth, tileHeight);
        context.drawImage(bitmap, x0, y0, w, h, 0, 0, w, h);
        const tile = context.getImageData(0, 0, w, h).data;
        for (let row = 0; row < h; row++)
          heap.set(tile.subarray(row * w * 4, (row + 1) * w * 4),
                   at + ((y0 + row) * width + x0) * 4);
      }
    }
  }

  function tellPixelsFailed(module, why) {
    const text = new TextEncoder().encode(why + "\0");
    const at = module._malloc(text.length);
    if (at) module.HEAPU8.set(text, at);
    module._quarnel_pixels_failed(at);
    if (at) module._free(at);
  }

  // ---- Files ----

  function openFile(file, said) {
    open(file.name, async (most) => {
      try {
        return new Uint8Array(await file.slice(0, most).arrayBuffer());
      } catch (error) {
        return null;
      }
    }, said);
  }

  // ?palette=PATH fetches a file from this site; any other site's, or a failed fetch, starts the
  // program on a path that does not exist.
  function openAddress(value) {
    const name = value.split(/[/?#]/).filter(Boolean).pop() || "palette";
    open(name, async (most) => {
      try {
        const url = new URL(value, location.href);
        if (url.origin !== location.origin) return null;
        const response = await fetch(url);
        return response.ok ? await readAtMost(response, most) : null;
      } catch (error) {
        return null;
      }
    });
  }

  async function readAtMost(response, most) {
    const reader = response.body.getReader();
    const parts = [];
    let length = 0;
    while (length < most) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      length += value.length;
    }
    reader.cancel().catch(() => {});
    const bytes = new Uint8Array(Math.min(length, most));
    let at = 0;
    for (const part of parts) {
      const take = Math.min(part.length, bytes.length - at);
      bytes.set(part.subarray(0, take), at);
      at += take;
    }
    return bytes;
  }

  // ---- Boxes ----

  const box = $("box");
  let boxDone = null;
  box.addEventListener("close", () => {
    if (boxDone) boxDone();
  });

  function showBox(text, caption, icon) {
    $("box-caption").textContent = caption;
    $("box-text").textContent = text;
    box.className = icon === 0x30 ? "warning" : icon === 0x10 ? "error" : "";
    return new Promise((resolve) => {
      boxDone = () => { boxDone = null; resolve(); };
      box.showModal();
      $("box-ok").focus();
    });
  }

  // ---- The screen ----

  // The largest 4:3 rectangle that fits the area, centred, in whole device pixels.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const w0 = Math.round(area.clientWidth * ratio), h0 = Math.round(area.clientHeight * ratio);
    const scale = Math.min(w0 / WIDTH, h0 / HEIGHT);
    const w = Math.floor(WIDTH * scale), h = Math.floor(HEIGHT * scale);
    canvas.style.width = `${w / ratio}px`;
    canvas.style.height = `${h / ratio}px`;
    canvas.style.left = `${Math.floor((w0 - w) / 2) / ratio}px`;
    canvas.style.top = `${Math.floor((h0 - h) / 2) / ratio}px`;
  }
  new ResizeObserver(fit).observe(area);

  function showPanel(what) {
    $("state").textContent = what || "";
    panel.hidden = false;
  }

  // ---- Input ----

  window.addEventListener("keydown", (event) => {
    // Keys in an open dialog (a box, Save as) are the dialog's.
    if (!run || document.querySelector("dialog[open]")) return;
    const key = virtualKey(event);
    if (!key) return;
    event.preventDefault();
    run.push(INPUT_KEY | key | (event.repeat ? INPUT_REPEAT : 0));
  });

  function activation() {
    if (run) run.push(INPUT_ACTIVATE | (pageActive() ? 1 : 0));
  }
  window.addEventListener("focus", activation);
  window.addEventListener("blur", activation);
  document.addEventListener("visibilitychange", activation);

  for (const button of document.querySelectorAll("#bar button[data-key]")) {
    button.addEventListener("click", () => {
      if (run && !box.open) run.push(INPUT_KEY | Number(button.dataset.key));
    });
  }

  const chooser = $("file");
  $("open").addEventListener("click", () => chooser.click());
  chooser.addEventListener("change", () => {
    if (chooser.files.length) openFile(chooser.files[0]);
    chooser.value = "";
  });

  const viewer = $("viewer");
  function fullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    if (!viewer.requestFullscreen) return;
    viewer.requestFullscreen().then(() => {
      // A phone shows the 4:3 picture best on its side; where the browser refuses, it stays.
      if (matchMedia("(pointer: coarse)").matches && screen.orientation &&
          screen.orientation.lock)
        screen.orientation.lock("landscape").catch(() => {});
    }, () => {});
  }
  $("full").addEventListener("click", fullScreen);
  canvas.addEventListener("dblclick", fullScreen);

  // In full screen the bar is hidden; a tap (or click) shows it for a while, so that a touch
  // screen can reach the buttons and leave. Using the bar keeps it up.
  const BAR_SHOWN_MS = 4000;
  let barTimer = 0;
  function showBarForAWhile() {
    if (!document.fullscreenElement) return;
    viewer.classList.add("bar-shown");
    clearTimeout(barTimer);
    barTimer = setTimeout(() => viewer.classList.remove("bar-shown"), BAR_SHOWN_MS);
  }
  area.addEventListener("pointerdown", showBarForAWhile);
  $("bar").addEventListener("pointerdown", showBarForAWhile);
  document.addEventListener("fullscreenchange", () => {
    if (document.fullscreenElement) return;
    clearTimeout(barTimer);
    viewer.classList.remove("bar-shown");
  });

  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    const files = event.dataTransfer && event.dataTransfer.files;
    if (!files || !files.length) return;
    openFile(files[0], files.length > 1
      ? `${files.length} files were dropped: only the first, ${files[0].name}, is opened.` : "");
  });

  // ---- Start ----

  // The service worker keeps the whole site for use without the network (service-worker.js).
  if ("serviceWorker" in navigator && location.protocol !== "file:")
    navigator.serviceWorker.register("service-worker.js").catch(() => {});

  // From the disk the browser will not hand the page its own wasm: say so, and how to serve it.
  function servedOnly() {
    const folder = decodeURIComponent(location.pathname.replace(/[^/]*$/, ""))
      .replace(/\/$/, "") || "/";
    const quoted = "'" + folder.replace(/'/g, "'\\''") + "'";
    $("samples").hidden = true;
    showPanel("This page must be served by a web server: a browser does not run it from a " +
              "file on the disk. In a terminal, run  python3 -m http.server -d " + quoted +
              "  and open http://localhost:8000/ in the browser.");
  }

  enableControls(false);
  // A link's palette (share.js) comes first; opening another link on the page opens its palette.
  // Its bytes are the viewer's own file: they go to the viewer as they are.
  window.addEventListener("hashchange", () => {
    const linked = quarnelShare.fromLink(location.hash);
    if (linked) start(linked);
  });
  const query = new URLSearchParams(location.search);
  const linked = location.protocol === "file:" ? null : quarnelShare.fromLink(location.hash);
  if (location.protocol === "file:") {
    servedOnly();
  } else if (linked) {
    start(linked);
  } else if (query.has("palette")) {
    const value = query.get("palette");
    if (value === "") start({ none: true });
    else openAddress(value);
  } else {
    showPanel("");
  }
})();
