#!/usr/bin/env bash
# Usage: scripts/hosts/xsecurelock-check.sh [BUILD_DIR] [OUT_DIR]
# The saver as xsecurelock's saver on a virtual X server with one head, then
# with two (xsecurelock's multi-monitor mode runs one saver per head; see
# xsecurelock-two-heads.sh):
# the forest shows, the saver takes neither keyboard nor pointer (xsecurelock
# holds both; a key press reaches its authentication), and every saver process
# ends within 1 s of the lock ending. On demand (slow, needs xsecurelock):
# not part of ctest. Pictures go to OUT_DIR (default: a temporary folder).
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
build=$(cd "${1:-$here/../../build}" && pwd)
out=${2:-$(mktemp -d)}
mkdir -p "$out"
saver=$build/mossvale
need xsecurelock Xvfb xdotool xrandr import convert

work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME"
# An authentication module that lets anybody in: the unlock is what is checked here.
printf '#!/bin/sh\nexit 0\n' >"$work/auth_accept"
chmod +x "$work/auth_accept"

one_lock() {  # heads geometry
  local heads=$1 geometry=$2 display xvfb lock savers s t_lock t_end slowest=0 pid
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  display=":$(head -1 "$work/display")"
  DISPLAY=$display XSECURELOCK_SAVER=$saver XSECURELOCK_AUTH=$work/auth_accept \
    XSECURELOCK_NO_COMPOSITE=1 XSECURELOCK_BLANK_TIMEOUT=-1 xsecurelock >"$work/lock.log" 2>&1 &
  lock=$!
  # Wait for the savers, then for the scene to load.
  for _ in $(seq 100); do
    savers=$(descendants_running "$lock" "$saver")
    [ "$(echo "$savers" | grep -c .)" -ge "$heads" ] && break
    sleep 0.1
  done
  echo "  xsecurelock $lock, savers: $(echo $savers)"
  [ "$(echo "$savers" | grep -c .)" = "$heads" ] && pass "$heads head(s): $heads saver process(es)" ||
    fail "$heads head(s): savers found: $(echo $savers)"
  for pid in $savers; do
    echo "  saver $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline") XSCREENSAVER_WINDOW=$(tr '\0' '\n' <"/proc/$pid/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')"
  done
  sleep 12
  DISPLAY=$display import -window root "$out/xsecurelock-$heads-head.png"
  local lit
  lit=$(lit_percent "$out/xsecurelock-$heads-head.png")
  [ "$lit" -ge 50 ] && pass "$heads head(s): the forest shows ($lit % lit)" || fail "$heads head(s): only $lit % lit"
  for pid in $savers; do alive "$pid" || fail "saver $pid ended while locked"; done
  # A key press: xsecurelock holds the keyboard, starts the authentication, which lets us in.
  DISPLAY=$display xdotool key space
  for _ in $(seq 500); do alive "$lock" || break; sleep 0.01; done
  t_lock=$(now_ms)
  alive "$lock" && fail "$heads head(s): the lock did not end on a key press"
  for pid in $savers; do
    for _ in $(seq 300); do alive "$pid" || break; sleep 0.01; done
    t_end=$(now_ms)
    if alive "$pid"; then
      fail "saver $pid still running 3 s after the lock ended"
      kill "$pid"
    else
      ((t_end - t_lock > slowest)) && slowest=$((t_end - t_lock))
    fi
  done
  [ "$slowest" -le 1000 ] && pass "$heads head(s): savers gone ${slowest} ms after the lock ended" ||
    fail "$heads head(s): slowest saver ended ${slowest} ms after the lock"
  wait "$lock" 2>/dev/null
  echo "  xsecurelock's log:"; sed 's/^/    /' "$work/lock.log" | tail -5
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
}

echo "one head:"
one_lock 1 1280x1024x24
rm -rf "$work"
echo "two heads (Xwayland on a headless sway: Xvfb shows a single monitor):"
"$here/xsecurelock-two-heads.sh" "$build" "$out" || failures=$((failures + 1))
echo "pictures in $out"
tally
