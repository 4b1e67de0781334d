#!/usr/bin/env bash
# Starts the saver the way XScreenSaver starts a module: XSCREENSAVER_WINDOW
# names a window of another program and the switch is --root (or the older
# -root). The saver must draw into that window (none of the window's own
# colour left) and end on SIGTERM with exit code 0.
# Usage: xscreensaver_check.sh MOSSVALE X_HELPER
# Runs on an X server of its own (Xvfb); with SCREENSHOT_DIR set, keeps a
# picture of the screen.
set -u
saver=$1
helper=$2
. "$(dirname "$0")/../check_common.sh"
run_on_own_x_server XSS_CHECK_ON_DISPLAY 800x600x24 "$0" "$@"
new_check_home
trap 'rm -rf "$work"' EXIT

# XScreenSaver's window: a plain top-level window of another program.
coproc HOST { "$helper" host 400 300 "xscreensaver window"; }
read -r host_id <&"${HOST[0]}"

for form in "--root decimal" "-root hex"; do
  set -- $form
  switch=$1
  id=$host_id
  [ "$2" = hex ] && id=$(printf '0x%x' "$host_id")
  XSCREENSAVER_WINDOW=$id "$saver" "$switch" 2>"$work/err" &
  pid=$!
  # Drawn when no pixel of the host's own colour shows.
  drawn=0
  for _ in $(seq 1 100); do
    [ "$("$helper" uncovered "$host_id")" = 0 ] && { drawn=1; break; }
    sleep 0.1
  done
  [ "$drawn" = 1 ] && pass "$switch with XSCREENSAVER_WINDOW=$id draws into the window" ||
    fail "$switch: the window still shows its own colour"
  [ "$(xdotool search --classname '^QS D3D MOSSVALE3D$' 2>/dev/null | wc -l)" = 0 ] &&
    pass "$switch: no window of its own" || fail "$switch: opened a window of its own"
  sleep 1
  [ "$switch" = --root ] && shot xscreensaver_window
  kill -0 "$pid" 2>/dev/null && pass "$switch: runs until told to end" || fail "$switch: ended by itself"
  kill -TERM "$pid"
  if ! wait_for_exit "$pid" 10; then
    kill -KILL "$pid"; fail "$switch: did not end on SIGTERM"
  else
    [ "$status" = 0 ] && pass "$switch: SIGTERM ends it with 0" || { fail "$switch: exit $status on SIGTERM"; cat "$work/err"; }
  fi
done
exec {HOST[1]}>&-
wait

tally
