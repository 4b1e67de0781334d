#!/usr/bin/env bash
# Usage: scripts/hosts/wallpaper-check.sh [BUILD_DIR] [OUT_DIR] [SECONDS]
# The wallpaper on a virtual X server: a picture with an ordinary window in
# front of the scene; the processor time it uses over SECONDS (default 30)
# with the frame-rate cap at 30, with no cap, and with a window covering the
# whole screen; key presses and clicks leave it running, SIGTERM ends it.
# On demand (a few minutes): not part of ctest.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
build=$(cd "${1:-$here/../../build}" && pwd)
out=${2:-$(mktemp -d)}
span=${3:-30}
mkdir -p "$out"
saver=$build/mossvale
helper=$build/tests/shell/x_helper
need Xvfb xdotool import convert
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/mossvale3d"
export SDL_AUDIODRIVER=dummy

Xvfb -displayfd 3 -screen 0 "${WALLPAPER_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
ticks=$(getconf CLK_TCK)

settings() {  # frame rate
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\QUILLFEN Studio\\Mossvale 3D Screensaver]\n"WallpaperFrameRate"=dword:%08x\n' \
    "$1" >"$XDG_CONFIG_HOME/mossvale3d/registry.reg"
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Processor use of process $1 over $span seconds, in percent of one core.
measure() {
  local a b
  a=$(cpu_ticks "$1")
  sleep "$span"
  b=$(cpu_ticks "$1")
  echo "$(( (b - a) * 1000 / (ticks * span) ))" | sed 's/\(.\)$/.\1/'
}
start_wallpaper() {
  "$saver" --wallpaper >"$work/wallpaper.log" 2>&1 &
  pid=$!
  sleep 15  # the scene loads
}
# host_window W H X Y NAME: a plain window (x_helper keeps it while its input
# stays open and silent); sets host_pid and host_id.
host_window() {
  mkfifo "$work/$5.in"
  "$helper" host "$1" "$2" "$5" <"$work/$5.in" >"$work/$5.id" &
  host_pid=$!
  exec 7<>"$work/$5.in"
  for _ in $(seq 100); do [ -s "$work/$5.id" ] && break; sleep 0.05; done
  host_id=$(cat "$work/$5.id")
  xdotool windowmove "$host_id" "$3" "$4"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
settings 30
start_wallpaper
host_window 500 360 300 250 front
front_pid=$host_pid
sleep 2
import -window root "$out/wallpaper-window-in-front.png"
lit=$(lit_percent "$out/wallpaper-window-in-front.png")
front_colour=$(convert "$out/wallpaper-window-in-front.png" -crop 1x1+550+430 -format '%[hex:p{0,0}]' info:)
[ "$lit" -ge 60 ] && pass "the scene around the window ($lit % lit)" || fail "only $lit % lit"
[ "$front_colour" = 406080 ] && pass "the ordinary window in front shows (its own colour)" || fail "in front: $front_colour"
sleep 2
import -window root "$out/wallpaper-window-in-front-2s-later.png"
changed=$(compare -metric AE "$out/wallpaper-window-in-front.png" "$out/wallpaper-window-in-front-2s-later.png" null: 2>&1)
awk -v n="$changed" 'BEGIN { exit !(n + 0 > 10000) }' && pass "the scene goes on around it ($changed pixels changed in 2 s)" || fail "the scene stands still ($changed)"
capped=$(measure "$pid")
echo "processor, cap 30 frames/s: $capped % of a core over $span s"
kill "$front_pid"

host_window 1280 1024 0 0 cover
cover_pid=$host_pid
sleep 2
covered=$(measure "$pid")
echo "processor, covered whole: $covered % of a core over $span s"
kill "$cover_pid"
sleep 2
import -window root "$out/wallpaper-uncovered-again.png"
echo "  uncovered again: $(lit_percent "$out/wallpaper-uncovered-again.png") % lit"

xdotool mousemove 600 500 key space click 1 click 3
sleep 2
kill -0 "$pid" 2>/dev/null && pass "a key press and clicks leave it running" || fail "it ended on input"
kill -TERM "$pid"
t0=$(now_ms)
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
if kill -0 "$pid" 2>/dev/null; then fail "running 3 s after SIGTERM"; kill -KILL "$pid"; else pass "SIGTERM ends it in $(($(now_ms) - t0)) ms"; fi

settings 0
start_wallpaper
uncapped=$(measure "$pid")
echo "processor, no cap: $uncapped % of a core over $span s"
kill -TERM "$pid"
wait "$pid"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| cap 30 | no cap | covered whole |"
echo "| $capped % | $uncapped % | $covered % |"
kill "$xvfb"
wait "$xvfb" 2>/dev/null
rm -rf "$work"
echo "pictures in $out"
tally
