#!/usr/bin/env bash
# Measures the processor time of the viewer animating at speed factor 1 under Xvfb, and of the X
# server that shows it, each apart, over the same seconds as a bare polling loop (scripts/
# bare_loop.c: a 1 ms wait on a descriptor and four clock reads, the floor of the program's
# polling design on this machine). Screens of 640 x 480, 1920 x 1080 and 3840 x 2160, then the
# viewer inactive at 1920 x 1080 under openbox, with another window (xmessage) focused.
# Prints a Markdown table: percentages of one core, and (viewer + X server) / floor.
# Usage: scripts/measure-cpu.sh [seconds]   (QUARNEL=path picks another binary,
#        SCREENS="WxH ..." other screens, INACTIVE=0 skips the inactive case)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
binary=${QUARNEL:-$here/build/quarnel}
seconds=${1:-10}
screens=${SCREENS:-640x480 1920x1080 3840x2160}
[ -x "$binary" ] || { echo "measure-cpu: $binary is not built" >&2; exit 1; }
for tool in Xvfb xdpyinfo cc; do
  command -v "$tool" >/dev/null || { echo "measure-cpu: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[$i]}" 2>/dev/null && wait "${pids[$i]}" 2>/dev/null || true
  done
  rm -rf "$work"
  return 0
}
trap cleanup EXIT
cc -O2 -o "$work/bare_loop" "$here/scripts/bare_loop.c"

free_display() {
  for n in $(shuf -i 100-899); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then echo "$n"; return; fi
  done
  echo "measure-cpu: no free display number" >&2
  exit 1
}

# Processor time in nanoseconds: the first field of /proc/PID/schedstat (the scheduler's own
# count, far finer than the clock ticks of /proc/PID/stat, which it falls back on).
if [ -r /proc/self/schedstat ]; then
  cpu_ns() { awk '{ print $1 }' "/proc/$1/schedstat"; }
else
  # Fields 14 and 15 of /proc/PID/stat: user and system time in clock ticks. The name field may
  # hold spaces, so count from the closing parenthesis.
  cpu_ns() {
    sed 's/.*) //' "/proc/$1/stat" | awk -v hz="$(getconf CLK_TCK)" '{ printf "%.0f", ($12 + $13) * 1e9 / hz }'
  }
fi

start_server() { # WxH: sets display and xvfb
  display=$(free_display)
  Xvfb ":$display" -screen 0 "${1}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 100); do
    DISPLAY=":$display" xdpyinfo >/dev/null 2>&1 && return
    sleep 0.1
  done
  echo "measure-cpu: Xvfb did not start" >&2
  exit 1
}

stop_all() {
  cleanup_pids=("${pids[@]}")
  pids=()
  for ((i = ${#cleanup_pids[@]} - 1; i >= 0; i--)); do
    kill "${cleanup_pids[$i]}" 2>/dev/null && wait "${cleanup_pids[$i]}" 2>/dev/null || true
  done
  return 0
}

# Measures the viewer, the X server and a bare loop started now, over the same seconds.
measure() { # label viewer_pid
  local label=$1 viewer=$2
  "$work/bare_loop" &
  local floor=$!
  pids+=("$floor")
  sleep 0.2
  local v0 x0 f0 t0 v1 x1 f1 t1
  v0=$(cpu_ns "$viewer"); x0=$(cpu_ns "$xvfb"); f0=$(cpu_ns "$floor"); t0=$(date +%s%N)
  sleep "$seconds"
  v1=$(cpu_ns "$viewer"); x1=$(cpu_ns "$xvfb"); f1=$(cpu_ns "$floor"); t1=$(date +%s%N)
  kill -0 "$viewer" 2>/dev/null || { echo "measure-cpu: the viewer exited early" >&2; exit 1; }
  awk -v label="$label" -v v=$((v1 - v0)) -v x=$((x1 - x0)) -v f=$((f1 - f0)) \
    -v ns=$((t1 - t0)) 'BEGIN {
      pv = 100 * v / ns; px = 100 * x / ns; pf = 100 * f / ns
      ratio = pf > 0 ? sprintf("%.2f x", (pv + px) / pf) : "-"
      vratio = pf > 0 ? sprintf("%.2f x", pv / pf) : "-"
      printf "| %s | %.2f %% | %.2f %% | %.2f %% | %s | %s |\n", label, pv, px, pf, ratio, vratio
    }'
}

start_viewer() {
  DISPLAY=":$display" "$binary" "$here/samples/rainbow.pal" &
  viewer=$!
  pids+=("$viewer")
}

echo "Over ${seconds} s each, percent of one core:"
echo
echo "| screen | viewer | X server | floor (bare loop) | (viewer + X) / floor | viewer / floor |"
echo "|---|---|---|---|---|---|"
for screen in $screens; do
  start_server "$screen"
  start_viewer
  sleep 2 # past start-up and the grid
  measure "${screen/x/ x } animating" "$viewer"
  stop_all
done

if [ "${INACTIVE:-1}" != 0 ]; then
  for tool in openbox xmessage xdotool; do
    command -v "$tool" >/dev/null || { echo "measure-cpu: $tool is missing" >&2; exit 1; }
  done
  start_server 1920x1080
  DISPLAY=":$display" openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  start_viewer
  sleep 2
  DISPLAY=":$display" xmessage -geometry 200x50+0+0 other >/dev/null 2>&1 &
  pids+=($!)
  other=
  for _ in $(seq 100); do
    other=$(DISPLAY=":$display" xdotool search --name '^xmessage$' 2>/dev/null | head -1) && [ -n "$other" ] && break
    sleep 0.1
  done
  [ -n "$other" ] || { echo "measure-cpu: xmessage did not appear" >&2; exit 1; }
  DISPLAY=":$display" xdotool windowactivate --sync "$other" 2>/dev/null ||
    DISPLAY=":$display" xdotool windowfocus --sync "$other"
  sleep 2
  measure "1920 x 1080 inactive (openbox, xmessage focused)" "$viewer"
  active=$(DISPLAY=":$display" xdotool getactivewindow 2>/dev/null || true)
  [ "$active" = "$other" ] || echo "measure-cpu: the xmessage window lost the focus during the measurement" >&2
  stop_all
fi
