#!/usr/bin/env bash
# Usage: scripts/hosts/two-heads-check.sh [BUILD_DIR] [OUT_DIR]
# The full-screen saver (/s) on two heads of different sizes side by side:
# Xwayland on a headless sway with two outputs (HEADS, default
# "1280x720 1024x768"; a portrait head is e.g. 768x1024). Takes a picture of
# the whole desktop (grim) and checks that no head is black (each head's
# region mostly lit); ends /s with a key press (wtype) and checks nothing is
# left running. SHOW_FPS=1 turns the frame-rate readout on (read it off the
# picture; one head, e.g. HEADS=1280x720, for comparison). On demand (slow,
# needs sway, Xwayland, grim, wtype): not in ctest.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
build=$(cd "${1:-$here/../../build}" && pwd)
out=${2:-$(mktemp -d)}
mkdir -p "$out"
saver=$build/mossvale
need sway Xwayland grim wtype swaymsg convert xrandr
# sway refuses to run as root: as root, the check runs again as nobody.
if [ "$(id -u)" = 0 ]; then
  need setpriv
  chmod a+rwx "$out"
  exec setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp HEADS="${HEADS:-}" SHOW_FPS="${SHOW_FPS:-}" \
    LOAD_TIME="${LOAD_TIME:-20}" "$0" "$build" "$out"
fi
read -r -a heads <<<"${HEADS:-1280x720 1024x768}"
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME/mossvale3d"
if [ -n "${SHOW_FPS:-}" ]; then
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\QUILLFEN Studio\\Mossvale 3D Screensaver]\n"ShowFPS"=dword:00000002\n' \
    >"$XDG_CONFIG_HOME/mossvale3d/registry.reg"
fi
start_headless_sway "$work" "${heads[@]}" || { fail "sway did not start"; tail "$work/sway.log"; exit 1; }
echo "sway $sway_pid: WAYLAND_DISPLAY=$WAYLAND_DISPLAY DISPLAY=$xdisplay, heads ${heads[*]}"
DISPLAY=$xdisplay xrandr --listmonitors | sed 's/^/  /'

load_time=${LOAD_TIME:-20}
# A keyboard on the seat before the saver's window appears (sway gives a new
# window the keyboard focus only when the seat has a keyboard; a headless one
# has none): wtype's virtual keyboard, which presses the key later on.
wtype -s $(((load_time + 5) * 1000)) -k space &
typist=$!
sleep 1
env DISPLAY="$xdisplay" SDL_VIDEODRIVER=x11 "$saver" /s >"$work/s.log" 2>&1 &
pid=$!
sleep "$load_time"
picture=$out/two-heads.png
grim "$picture"
echo "picture: $picture ($(identify -format '%w x %h' "$picture"))"
x=0
for size in "${heads[@]}"; do
  lit=$(lit_in "$picture" "$size+$x+0")
  [ "$lit" -ge 50 ] && pass "head $size at x $x: the forest ($lit % lit)" || fail "head $size at x $x: $lit % lit"
  x=$((x + ${size%x*}))
done
# Below the lower head the desktop has no screen: grim leaves it empty.
width=$(identify -format '%w' "$picture")
height=$(identify -format '%h' "$picture")
x=0
for size in "${heads[@]}"; do
  h=${size#*x}
  if [ "$h" -lt "$height" ]; then
    echo "  below head $size: $(lit_in "$picture" "${size%x*}x$((height - h))+$x+$h") % lit (no screen there)"
  fi
  x=$((x + ${size%x*}))
done
[ "$x" = "$width" ] || fail "picture $width wide, heads $x"

# The key press: the one window over both heads has the keyboard.
wait "$typist"
t=$(ended_within "$pid" 5) && pass "a key press (wtype) ends it ($t ms)" || { fail "key: $t"; kill -KILL "$pid"; }
sed 's/^/  log: /' "$work/s.log" | head -5
stop_headless_sway
left=$(descendants "$$" | while read -r p; do [ -d "/proc/$p" ] && ps -o pid=,comm= -p "$p"; done | grep -v -E ' (ps|bash|grep|sed)$' || true)
[ -z "$left" ] && pass "nothing left running" || fail "left running: $left"
rm -rf "$work"
tally
