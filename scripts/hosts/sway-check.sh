#!/usr/bin/env bash
# Usage: scripts/hosts/sway-check.sh [BUILD_DIR] [OUT_DIR]
# The saver on a wlroots Wayland desktop: sway in its headless mode (no screen
# needed) with two outputs and Xwayland. Checks /t and /s through Xwayland and
# with SDL's own Wayland driver (no X display), and /c; takes pictures with
# grim; ends /s with a synthetic key press (wtype); leaves nothing running
# (the headless seat has no pointer, so no click is sent). On demand (slow, needs sway, Xwayland, grim, wtype): not in ctest.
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
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
outputs=${OUTPUTS:-2}  # headless outputs side by side, 1024 x 768 each
{
  echo "xwayland enable"
  for ((i = 1; i <= outputs; ++i)); do echo "output HEADLESS-$i resolution 1024x768 position $(((i - 1) * 1024)) 0"; done
} >"$work/sway.conf"
cat >>"$work/sway.conf" <<CONF
output * bg #000000 solid_color
default_border none
exec sh -c 'echo "\$DISPLAY" > $work/x-display'
CONF
unset DISPLAY WAYLAND_DISPLAY
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=$outputs \
  sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway_pid=$!
for _ in $(seq 100); do [ -s "$work/x-display" ] && break; sleep 0.1; done
wayland=$(ls "$XDG_RUNTIME_DIR" | grep -m1 '^wayland-[0-9]*$')
xdisplay=$(cat "$work/x-display" 2>/dev/null)
export SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.* 2>/dev/null | head -1)
echo "sway $sway_pid: WAYLAND_DISPLAY=$wayland DISPLAY=$xdisplay"
[ -n "$wayland" ] && [ -n "$xdisplay" ] || { fail "sway did not start"; tail "$work/sway.log"; kill "$sway_pid"; exit 1; }
export WAYLAND_DISPLAY=$wayland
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

# Waits up to $2 s for $1 to end; prints how long it took (ms) or "still running".
ended_within() {
  local t0 i
  t0=$(now_ms)
  for ((i = 0; i < $2 * 100; ++i)); do
    kill -0 "$1" 2>/dev/null || { wait "$1" 2>/dev/null; echo "$(($(now_ms) - t0))"; return 0; }
    sleep 0.01
  done
  echo "still running"
  return 1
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

  # /s: every output covered; a key press ends it.
  start "s-$driver" "${envs[@]}" -- /s
  sleep "$load_time"
  grim "$out/sway-$driver-s.png"
  read -r l r <<<"$(halves "$out/sway-$driver-s.png")"
  [ "$outputs" = 1 ] && l=$(lit_percent "$out/sway-$driver-s.png") r=-
  [ "$l" -ge 50 ] && pass "$driver /s: the forest on the first output ($l % lit; the second $r %)" ||
    fail "$driver /s: outputs lit $l %, $r %"
  # One full-screen saver window on each output.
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
  # The virtual keyboard first (a client binds a keyboard only once the seat has one), then the key.
  wtype -s 2000 -k space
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

swaymsg -q exit
ended_within "$sway_pid" 10 >/dev/null || kill "$sway_pid"
left=$(descendants "$$" | while read -r p; do [ -d "/proc/$p" ] && ps -o pid=,comm= -p "$p"; done | grep -v -E ' (ps|bash|grep|sed)$' || true)
[ -z "$left" ] && pass "nothing left running" || fail "left running: $left"
echo "pictures in $out"
rm -rf "$work"
tally
