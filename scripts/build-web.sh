#!/usr/bin/env bash
# Builds the viewer for web browsers with Debian's Emscripten: the static site in build/web/site
# (index.html, quarnel.js and quarnel.wasm, quarnel-decide.js and .wasm, samples, icons), its zip build/packages/quarnel-<version>-web.zip,
# and build/web/quarnel-node-record.js, which the exactness test runs under node.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2

emcmake cmake -S . -B build/web -DQUARNEL_WERROR=ON >/dev/null
cmake --build build/web -j "$jobs"
cmake --build build/web --target package >/dev/null
