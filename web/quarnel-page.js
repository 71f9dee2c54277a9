// The page around the viewer: starts the program (quarnel.js, one module instance per run) on a
// palette file, queues its input, draws its canvas, shows its boxes and its end.
"use strict";

(() => {
  // The device's input items (platform/web/browser.h).
  const INPUT_KEY = 0x10000, INPUT_REPEAT = 0x100, INPUT_ACTIVATE = 0x20000, INPUT_CLOSE = 0x30000;
  // Keys pile up no further while the program is busy (a box is up): the rest are dropped.
  const MOST_QUEUED = 256;
  // The viewer reads 768 bytes, a converter a few kilobytes: more is never read from a file.
  const MOST_BYTES = 1 << 20;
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

  // Fetched once: every run makes its module from these bytes, so that a page once loaded opens
  // files without the network.
  const wasm = fetch("quarnel.wasm").then((response) => {
    if (!response.ok) throw new Error(`quarnel.wasm: ${response.status}`);
    return response.arrayBuffer();
  });
  wasm.catch(() => {}); // a run started later says why it could not start

  let run = null;      // the running program's page object, or null
  let pending = null;  // what to open once the running program has ended
  // What the tests and the benchmark read: runs started, canvas updates, the time of the first
  // whole picture and how the last run ended.
  window.quarnelStats = { runs: 0, draws: 0, firstPicture: null, ended: null };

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

  function finish(page, what) {
    if (run !== page) return;
    run = null;
    quarnelShare.shown(null);
    quarnelStats.ended = what;
    canvas.hidden = true;
    area.classList.remove("no-pointer");
    document.title = "Quarnel Pallette Demo";
    showPanel(what);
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

  // Starts the program on a palette: { name, bytes } (bytes null for a file that could not be
  // had), or { none: true } for a start without a file.
  async function start(source) {
    if (run) {
      // One program at a time: this one ends first, as Esc would end it.
      pending = source;
      run.push(INPUT_CLOSE);
      return;
    }
    const page = makePage();
    run = page;
    quarnelStats.runs++;
    quarnelStats.firstPicture = null;
    note.textContent = "";
    let module;
    try {
      module = await createQuarnel({
        page,
        wasmBinary: await wasm,
        onAbort: (what) => finish(page, `the viewer stopped: ${what}`),
        printErr: (text) => console.warn(text),
      });
    } catch (error) {
      finish(page, `the viewer could not start: ${error}`);
      return;
    }
    const args = [];
    if (!source.none) {
      const path = "/palette/" + safeName(source.name);
      module.FS.mkdir("/palette");
      if (source.bytes) {
        // A link's palette is the viewer's own file already (share.js).
        const converted = source.asIs ? { bytes: source.bytes } : convert(module, source.bytes);
        if (converted.failed) {
          finish(page, `${source.name}: ${converted.note}`);
          return;
        }
        module.FS.writeFile(path, converted.bytes);
        note.textContent = converted.note ? `${source.name}: ${converted.note}` : source.name;
        quarnelShare.shown({ name: source.name, bytes: converted.bytes, module });
      } else {
        // The program's own warning tells the user the file is not there.
        note.textContent = source.said ? `${source.name}: ${source.said}`
                                       : `${source.name} could not be loaded`;
      }
      args.push(path);
    }
    module.callMain(args);
  }

  // A file of another palette format becomes the viewer's 6-bit file (glue/decide.cpp).
  function convert(module, bytes) {
    const at = module._malloc(Math.max(bytes.length, 1));
    module.HEAPU8.set(bytes, at);
    const result = module._quarnel_convert(at, bytes.length);
    module._free(at);
    const what = module.UTF8ToString(module._quarnel_conversion_note());
    if (result < 0) return { failed: true, note: what };
    if (result === 0) return { bytes };
    const out = module._quarnel_converted();
    return { bytes: module.HEAPU8.slice(out, out + module._quarnel_converted_size()), note: what };
  }

  // ---- Files ----

  async function openFile(file) {
    let bytes = null;
    try {
      bytes = new Uint8Array(await file.slice(0, MOST_BYTES).arrayBuffer());
    } catch (error) {
      bytes = null;
    }
    start({ name: file.name, bytes });
  }

  // ?palette=PATH fetches a file from this site; any other site's, or a failed fetch, starts the
  // program on a path that does not exist.
  async function openAddress(value) {
    const name = value.split(/[/?#]/).filter(Boolean).pop() || "palette";
    let bytes = null;
    try {
      const url = new URL(value, location.href);
      if (url.origin === location.origin) {
        const response = await fetch(url);
        if (response.ok) bytes = await readAtMost(response, MOST_BYTES);
      }
    } catch (error) {
      bytes = null;
    }
    start({ name, bytes });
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
    if (!document.fullscreenElement && viewer.requestFullscreen)
      viewer.requestFullscreen().catch(() => {});
  }
  $("full").addEventListener("click", fullScreen);
  canvas.addEventListener("dblclick", fullScreen);

  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    const files = event.dataTransfer && event.dataTransfer.files;
    if (files && files.length) openFile(files[0]);
  });

  // ---- Start ----

  // A link's palette (share.js) comes first; opening another link on the page opens its palette.
  window.addEventListener("hashchange", () => {
    const linked = quarnelShare.fromLink(location.hash);
    if (linked) start(linked);
  });
  const query = new URLSearchParams(location.search);
  const linked = quarnelShare.fromLink(location.hash);
  if (linked) {
    start(linked);
  } else if (query.has("palette")) {
    const value = query.get("palette");
    if (value === "") start({ none: true });
    else openAddress(value);
  } else {
    showPanel("");
  }
})();
