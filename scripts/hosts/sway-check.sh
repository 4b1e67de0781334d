#!/usr/bin/env bash
# Usage: scripts/hosts/sway-check.sh [BUILD_DIR] [OUT_DIR]
# The saver on a wlroots Wayland desktop: sway in its headless mode (no screen
# needed) with two outputs and Xwayland. Checks /t and /s through Xwayland and
# with SDL's own Wayland driver (no X display), and /c; takes pictures with
# grim; ends /s with a synthetic key press (wtype); leaves nothing running
# (the headless seat has no pointer, so no click is sent). OUTPUTS (default 2)
# outputs of 1024 x 768 side by side: through Xwayland /s must show the forest
# on every output; natively it must cover every output with a full-screen
# window. On demand (slow, needs sway, Xwayland, grim, wtype): not in ctest.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
build=$(cd "${1:-$here/../../build}" && pwd)
out=${2:-$(mktemp -d)}
mkdir -p "$out"
saver=$build/mossvale
need sway Xwayland grim wtype swaymsg convert
# sway refuses to run as root: as root, the check runs again as nobody.
if [ "$(id -u)" = 0 ]; then
  need setpriv
  chmod a+rwx "$out"
  exec setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp OUTPUTS="${OUTPUTS:-2}" LOAD_TIME="${LOAD_TIME:-20}" "$0" "$build" "$out"
fi

work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME"
outputs=${OUTPUTS:-2}  # headless outputs side by side, 1024 x 768 each
sizes=()
for ((i = 1; i <= outputs; ++i)); do sizes+=(1024x768); done
start_headless_sway "$work" "${sizes[@]}" || { fail "sway did not start"; tail "$work/sway.log"; kill "$sway_pid"; exit 1; }
echo "sway $sway_pid: WAYLAND_DISPLAY=$WAYLAND_DISPLAY DISPLAY=$xdisplay"
swaymsg -t get_outputs | grep -E '"name"|"current_mode"|"width"' | head -4 | sed 's/^/  /'

# Fraction lit of the left and right output in a picture of both.
halves() {
  local l r
  l=$(convert "$1" -crop 50%x100%+0+0 -colorspace Gray -threshold 6% -format '%[fx:int(100*mean+0.5)]' info:)
  r=$(convert "$1" -gravity east -crop 50%x100%+0+0 -colorspace Gray -threshold 6% -format '%[fx:int(100*mean+0.5)]' info:)
  echo "$l $r"
}

# start NAME ENV... -- ARGS: starts the saver with the environment changes given.
start() {
  local name=$1
  shift
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  env "${envs[@]}" "$saver" "$@" >"$work/$name.log" 2>&1 &
  pid=$!
}

load_time=${LOAD_TIME:-20}  # seconds the scene may take to load on a busy machine
for driver in x11 wayland; do
  if [ "$driver" = x11 ]; then
    envs=(DISPLAY="$xdisplay" SDL_VIDEODRIVER=x11)
  else
    envs=(-u DISPLAY SDL_VIDEODRIVER=wayland)
  fi
  echo "== through $driver"
  # /t: a test window, ended (as every mode) by SIGTERM.
  start "t-$driver" "${envs[@]}" -- /t
  sleep "$load_time"
  grim "$out/sway-$driver-t.png"
  read -r l r <<<"$(halves "$out/sway-$driver-t.png")"
  [ "$outputs" = 1 ] && l=$(lit_percent "$out/sway-$driver-t.png")
  [ "$l" -ge 15 ] && pass "$driver /t: the forest in a window ($l % of the first output lit)" || fail "$driver /t: $l % lit"
  kill -TERM "$pid"
  t=$(ended_within "$pid" 5) && pass "$driver /t: ends on SIGTERM ($t ms)" || { fail "$driver /t: $t"; kill -KILL "$pid"; }
  sed 's/^/  log: /' "$work/t-$driver.log" | head -5

  # /s: every output covered; a key press ends it. The seat gets its
  # keyboard (wtype's virtual one) before the saver's windows appear: sway
  # gives a window the keyboard focus as it appears only when the seat has a
  # keyboard, and the window over every output through X is not one sway
  # manages, so it gets no focus later. The key comes once the pictures are taken.
  wtype -s $(((load_time + 5) * 1000)) -k space &
  typist=$!
  sleep 1
  start "s-$driver" "${envs[@]}" -- /s
  sleep "$load_time"
  grim "$out/sway-$driver-s.png"
  read -r l r <<<"$(halves "$out/sway-$driver-s.png")"
  [ "$outputs" = 1 ] && l=$(lit_percent "$out/sway-$driver-s.png") r=-
  if [ "$driver" = x11 ] && [ "$outputs" -gt 1 ]; then
    # Through X: one window over every output (override-redirect, so sway
    # leaves it where it is and keeps it out of its tree), a picture of its
    # own on each output.
    [ "$l" -ge 50 ] && [ "$r" -ge 50 ] && pass "$driver /s: the forest on every output ($l %, $r % lit)" ||
      fail "$driver /s: outputs lit $l %, $r %"
  else
    [ "$l" -ge 50 ] && pass "$driver /s: the forest on the first output ($l % lit; the second $r %)" ||
      fail "$driver /s: outputs lit $l %, $r %"
    # One full-screen saver window on each output (natively on Wayland the
    # first shows the forest and the others stay black: covered).
    covered=$(swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node, output):
    if node.get("type") == "output":
        output = node["name"]
    if node.get("fullscreen_mode") == 1 and node.get("pid"):
        print(output)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child, output)
walk(json.load(sys.stdin), None)' | sort -u | tr '\n' ' ')
    expected=$(for ((i = 1; i <= outputs; ++i)); do printf 'HEADLESS-%d ' "$i"; done)
    [ "$covered" = "$expected" ] && pass "$driver /s: a full-screen window on every output ($covered)" ||
      fail "$driver /s: full-screen windows on: $covered"
  fi
  wait "$typist"
  t=$(ended_within "$pid" 5) && pass "$driver /s: a key press (wtype) ends it ($t ms)" || { fail "$driver /s: key: $t"; kill -KILL "$pid"; }
  sed 's/^/  log: /' "$work/s-$driver.log" | head -5

done

# /c: the settings dialog (GTK, natively on Wayland).
env "$saver" /c >"$work/c.log" 2>&1 &
pid=$!
sleep 5
grim "$out/sway-c.png"
if swaymsg -t get_tree | grep -q 'Mossvale 3D Screensaver Configuration'; then
  pass "/c: the settings dialog is on the desktop"
else
  fail "/c: no settings dialog in sway's tree"
fi
swaymsg -q '[title="Mossvale 3D Screensaver Configuration"] kill'
t=$(ended_within "$pid" 5) && pass "/c: closing the dialog ends it ($t ms)" || { fail "/c: $t"; kill -KILL "$pid"; }

stop_headless_sway
left=$(descendants "$$" | while read -r p; do [ -d "/proc/$p" ] && ps -o pid=,comm= -p "$p"; done | grep -v -E ' (ps|bash|grep|sed)$' || true)
[ -z "$left" ] && pass "nothing left running" || fail "left running: $left"
echo "pictures in $out"
rm -rf "$work"
tally
