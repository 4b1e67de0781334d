#!/usr/bin/env bash
# Usage: scripts/hosts/xsecurelock-two-heads.sh [BUILD_DIR] [OUT_DIR]
# xsecurelock's multi-monitor mode with the saver: Xvfb shows one monitor
# only, so the two heads come from Xwayland on a headless sway with two
# outputs (xsecurelock is told to lock although Wayland clients stay
# reachable). One saver per head, both draw the forest, both end within 1 s
# of the lock ending. On demand; run by xsecurelock-check.sh.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
build=$(cd "${1:-$here/../../build}" && pwd)
out=${2:-$(mktemp -d)}
mkdir -p "$out"
saver=$build/mossvale
need sway Xwayland xsecurelock xdotool grim convert
if [ "$(id -u)" = 0 ]; then  # sway refuses to run as root
  need setpriv
  chmod a+rwx "$out"
  exec setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp "$0" "$build" "$out"
fi
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config SDL_AUDIODRIVER=dummy
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME"
printf '#!/bin/sh\nexit 0\n' >"$work/auth_accept"
chmod +x "$work/auth_accept"
cat >"$work/sway.conf" <<CONF
xwayland enable
output HEADLESS-1 resolution 1024x768 position 0 0
output HEADLESS-2 resolution 1024x768 position 1024 0
exec sh -c 'echo "\$DISPLAY" > $work/x-display'
CONF
unset DISPLAY WAYLAND_DISPLAY
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=2 \
  sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway_pid=$!
for _ in $(seq 100); do [ -s "$work/x-display" ] && break; sleep 0.1; done
export DISPLAY=$(cat "$work/x-display")
export WAYLAND_DISPLAY=$(ls "$XDG_RUNTIME_DIR" | grep -m1 '^wayland-[0-9]*$')
xrandr --listmonitors | sed 's/^/  /'
env -u WAYLAND_DISPLAY XSECURELOCK_DEBUG_ALLOW_LOCKING_IF_INEFFECTIVE=1 XSECURELOCK_SAVER="$saver" \
  XSECURELOCK_AUTH="$work/auth_accept" XSECURELOCK_NO_COMPOSITE=1 XSECURELOCK_BLANK_TIMEOUT=-1 \
  xsecurelock >"$work/lock.log" 2>&1 &
lock=$!
for _ in $(seq 100); do
  savers=$(descendants_running "$lock" "$saver")
  [ "$(echo "$savers" | grep -c .)" -ge 2 ] && break
  sleep 0.1
done
[ "$(echo "$savers" | grep -c .)" = 2 ] && pass "two heads: two savers ($(echo $savers))" || fail "savers: $(echo $savers)"
for pid in $savers; do
  echo "  saver $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline") XSCREENSAVER_WINDOW=$(tr '\0' '\n' <"/proc/$pid/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')"
done
sleep "${LOAD_TIME:-20}"
grim "$out/xsecurelock-2-heads.png"
left=$(convert "$out/xsecurelock-2-heads.png" -crop 50%x100%+0+0 -colorspace Gray -threshold 6% -format '%[fx:int(100*mean+0.5)]' info:)
right=$(convert "$out/xsecurelock-2-heads.png" -gravity east -crop 50%x100%+0+0 -colorspace Gray -threshold 6% -format '%[fx:int(100*mean+0.5)]' info:)
[ "$left" -ge 50 ] && [ "$right" -ge 50 ] && pass "the forest on both heads ($left %, $right % lit)" || fail "heads lit $left %, $right %"
xdotool key space
for _ in $(seq 500); do alive "$lock" || break; sleep 0.01; done
t_lock=$(now_ms)
alive "$lock" && fail "the lock did not end on a key press"
slowest=0
for pid in $savers; do
  for _ in $(seq 300); do alive "$pid" || break; sleep 0.01; done
  if alive "$pid"; then fail "saver $pid running 3 s after the lock ended"; kill "$pid"; fi
  ((slowest < $(now_ms) - t_lock)) && slowest=$(($(now_ms) - t_lock))
done
[ "$slowest" -le 1000 ] && pass "two heads: savers gone ${slowest} ms after the lock ended" || fail "slowest saver: $slowest ms"
swaymsg -s "$(ls "$XDG_RUNTIME_DIR"/sway-ipc.* | head -1)" exit >/dev/null 2>&1
for _ in $(seq 100); do alive "$sway_pid" || break; sleep 0.1; done
alive "$sway_pid" && kill "$sway_pid"
rm -rf "$work"
tally
