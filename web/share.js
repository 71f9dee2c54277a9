// "Save as" and "Copy link": the palette the viewer was given, written in another format by the
// formats library (glue/save.cpp) and downloaded, or put whole into a link's fragment; and the
// palette such a link brings. quarnel-page.js tells this script what the viewer shows
// (quarnelShare.shown) and asks it what a fragment holds (quarnelShare.fromLink).
"use strict";

(() => {
  // The viewer reads the first 768 bytes of its file, black where the file ends.
  const TABLE_BYTES = 768;
  // 768 bytes in base64url, without padding.
  const LINK_CHARACTERS = 1024;
  // A name that came in a link is shown and saved with, so it is kept short.
  const MOST_NAME = 100;

  // The formats the library writes, as --to names them, with the extension a download gets.
  const FORMATS = [
    ["vga", "the viewer's 6-bit file (.pal)", "pal"],
    ["gpl", "GIMP palette (.gpl)", "gpl"],
    ["act", "Adobe Color Table (.act)", "act"],
    ["jasc", "JASC-PAL (.pal)", "pal"],
    ["riff", "Microsoft RIFF palette (.pal)", "pal"],
    ["hex", "one RRGGBB per line (.hex)", "hex"],
    ["ase", "Adobe Swatch Exchange (.ase)", "ase"],
    ["aco", "Photoshop swatches (.aco)", "aco"],
    ["txt", "paint.net palette (.txt)", "txt"],
    ["raw", "768 bytes of 8-bit colours (.raw)", "raw"],
  ];

  const $ = (id) => document.getElementById(id);
  const saveButton = $("save-as"), linkButton = $("copy-link");
  const saveBox = $("save"), formatChoice = $("save-format"), depthChoice = $("save-depth");
  const saveNotes = $("save-notes"), linkBox = $("link"), linkField = $("link-field");
  const said = $("share-said");

  // What the viewer shows: { name, table (768 bytes) }, or null.
  let shown = null;
  // The formats' module that writes it: one for the page, made on the first Save as.
  let newDecision = null;
  let writer = null;

  for (const [name, label] of FORMATS) {
    const option = document.createElement("option");
    option.value = name;
    option.textContent = label;
    formatChoice.append(option);
  }

  // The viewer's own rule for any file: its first 768 bytes, black where it ends.
  function viewerTable(bytes) {
    const table = new Uint8Array(TABLE_BYTES);
    table.set(bytes.subarray(0, TABLE_BYTES));
    return table;
  }

  function setShown(what) {
    shown = what && what.bytes
      ? { name: String(what.name || "palette"), table: viewerTable(what.bytes) }
      : null;
    if (what && what.newDecision) newDecision = what.newDecision;
    saveButton.disabled = linkButton.disabled = !shown;
    if (!shown) {
      if (saveBox.open) saveBox.close();
      if (linkBox.open) linkBox.close();
    } else if (saveBox.open) {
      describe();
    }
  }

  // ---- Save as ----

  function extensionOf(format) {
    return FORMATS.find(([name]) => name === format)[2];
  }

  // The opened file's name with the format's extension in place of its own.
  function downloadName(name, format) {
    const dot = name.lastIndexOf(".");
    const base = dot > 0 ? name.slice(0, dot) : name;
    return `${base || "palette"}.${extensionOf(format)}`;
  }

  // The palette on screen in the chosen format and depth: { bytes, notes } or { error }.
  function written() {
    const module = writer;
    const data = module._malloc(TABLE_BYTES);
    const format = allocateText(module, formatChoice.value);
    const name = allocateText(module, shown.name);
    try {
      module.HEAPU8.set(shown.table, data);
      const depth = depthChoice.value === "scale" ? 1 : 0;
      const size = module._quarnel_save(data, TABLE_BYTES, format, depth, name);
      const text = module.UTF8ToString(module._quarnel_save_notes());
      if (size < 0) return { error: text };
      const at = module._quarnel_saved();
      return { bytes: module.HEAPU8.slice(at, at + size), notes: text ? text.split("\n") : [] };
    } finally {
      module._free(data);
      module._free(format);
      module._free(name);
    }
  }

  function allocateText(module, text) {
    const bytes = new TextEncoder().encode(text);
    const at = module._malloc(bytes.length + 1);
    module.HEAPU8.set(bytes, at);
    module.HEAPU8[at + bytes.length] = 0;
    return at;
  }

  // Says before the download what it will lose, as quarnel-convert says it.
  function describe() {
    let result;
    try {
      result = written();
    } catch (error) {
      result = { error: String(error) };
    }
    // The viewer's own file has no 8-bit components to choose a rule for.
    depthChoice.disabled = formatChoice.value === "vga";
    saveNotes.replaceChildren();
    const lines = result.error ? [`cannot save: ${result.error}`]
      : result.notes.length ? result.notes : ["nothing is lost"];
    for (const line of lines) {
      const item = document.createElement("li");
      item.textContent = line;
      saveNotes.append(item);
    }
    $("save-file").textContent = downloadName(shown.name, formatChoice.value);
    return result;
  }

  function download(bytes, name) {
    const address = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    const link = document.createElement("a");
    link.href = address;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    // The download has its own copy once it started.
    setTimeout(() => URL.revokeObjectURL(address), 60000);
  }

  saveButton.addEventListener("click", async () => {
    if (!shown) return;
    if (!writer) writer = await newDecision().catch(() => null);
    if (!shown) return;
    describe();
    saveBox.showModal();
    formatChoice.focus();
  });
  formatChoice.addEventListener("change", () => { if (shown) describe(); });
  depthChoice.addEventListener("change", () => { if (shown) describe(); });
  $("save-ok").addEventListener("click", (event) => {
    event.preventDefault();
    if (!shown) return;
    const result = describe();
    if (result.error) return;
    const name = downloadName(shown.name, formatChoice.value);
    download(result.bytes, name);
    saveBox.close();
    tell(result.notes.length ? `${name} saved: ${result.notes.join("; ")}` : `${name} saved`);
  });

  // ---- Copy link ----

  function toBase64url(bytes) {
    let text = "";
    for (const byte of bytes) text += String.fromCharCode(byte);
    return btoa(text).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }

  // The link that opens the palette on screen: the page's own address, no query, the 768
  // bytes and the name in the fragment, which a browser never sends to a server.
  function linkFor(what) {
    const base = what.name.replace(/\.[^.]*$/, "") || "palette";
    const fragment = new URLSearchParams({ palette: toBase64url(what.table),
                                           name: `${base.slice(0, MOST_NAME - 4)}.pal` });
    return `${location.origin}${location.pathname}#${fragment}`;
  }

  linkButton.addEventListener("click", async () => {
    if (!shown) return;
    const link = linkFor(shown);
    linkField.value = link;
    try {
      if (!navigator.clipboard || !navigator.clipboard.writeText)
        throw new Error("no clipboard");
      await navigator.clipboard.writeText(link);
      tell("Link copied: it holds the palette itself, and opening it sends the palette to no " +
           "server");
    } catch (error) {
      // No clipboard for this page (an older browser, or permission refused): the link to copy
      // by hand.
      linkBox.showModal();
      linkField.focus();
      linkField.select();
    }
  });

  // A line of its own over the picture for a few seconds: the bar's note keeps the file's.
  let tellTimer = null;
  function tell(text) {
    said.textContent = text;
    said.hidden = false;
    clearTimeout(tellTimer);
    tellTimer = setTimeout(() => { said.hidden = true; }, 6000);
  }

  // ---- A link's palette ----

  function fromBase64url(text) {
    const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // What a fragment holds: null when it names no palette, else a source for the viewer:
  // { name, bytes, asIs } with the link's 768 bytes (the viewer's own file, not converted), or
  // { name, bytes: null, note } for a palette that is not there whole, so that the viewer says
  // it cannot open the file.
  function fromLink(hash) {
    const fields = new URLSearchParams(String(hash).replace(/^#/, ""));
    if (!fields.has("palette")) return null;
    // A file's own name: a link may say anything, folders included.
    const name = (fields.get("name") || "").split(/[\\/]/).pop().slice(0, MOST_NAME) ||
      "palette.pal";
    const text = fields.get("palette");
    if (!/^[A-Za-z0-9_-]*$/.test(text))
      return { name, bytes: null, note: "the link's palette is broken: it is not base64url" };
    if (text.length % 4 === 1)
      return { name, bytes: null, note: "the link's palette is broken: it is not base64url" };
    if (text.length !== LINK_CHARACTERS) {
      const held = Math.floor(text.length / 4) * 3 + Math.max(0, text.length % 4 - 1);
      return { name, bytes: null,
               note: `the link's palette is broken: it holds ${held} bytes, not ${TABLE_BYTES}` };
    }
    return { name, bytes: fromBase64url(text), asIs: true };
  }

  window.quarnelShare = { shown: setShown, fromLink };
  setShown(null);
})();
