#!/usr/bin/env bash
# Installs what the build, the viewer and the tests need on Debian 12, only when something is missing.
set -euo pipefail

# Usage: setup.sh [--run]   --run: only what building and starting the viewer needs.
packages=(cmake g++ make pkg-config libsdl2-dev libx11-dev)
if [ "${1:-}" != "--run" ]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev python3 libpng-dev libgif-dev
    clang libclang-rt-14-dev clang-format
    xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick xfonts-base openbox
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 wine wine64 wine32:i386
    # The Windows installer (makensis).
    nsis
    dpkg-dev file lintian desktop-file-utils shared-mime-info groff-base man-db appstream
    # Palettes and images written by other programs, for the converter's tests.
    gimp-data python3-pil netpbm
    # The X extension libraries Wine's 32-bit X11 driver loads at run time (all it names, so it sees
    # the X server as the 64-bit one does); wine32 only recommends them, and without libXrandr
    # every display mode change fails.
    libxrandr2:i386 libxrender1:i386 libxinerama1:i386 libxxf86vm1:i386 libxi6:i386
    libxcursor1:i386 libxcomposite1:i386 libxfixes3:i386
    # The browser build (scripts/build-web.sh) and its tests in headless Chromium.
    emscripten chromium chromium-driver python3-selenium
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages (${missing[*]}); run as root or install them" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# wine32 and its X libraries are i386 packages: the architecture must be known before the package
# lists are read. The viewer alone needs none, so --run leaves the machine's architectures alone.
if [[ " ${missing[*]}" == *":i386"* ]]; then
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
fi
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
