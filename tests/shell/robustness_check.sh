#!/usr/bin/env bash
# How the saver ends when its surroundings fail it. Each case must end with
# exit code 0 within 2 seconds and say why on standard error:
#   no display at all, and a DISPLAY naming a server that is gone (also for
#   the settings dialog);
#   XSCREENSAVER_WINDOW naming a window that does not exist;
#   SIGTERM, SIGINT and SIGHUP while running, and while an error box is open;
#   the X server going away under a running saver.
# Also: a saver drawing into an XSCREENSAVER_WINDOW runs beside an open /t
# window (the daemon decides about instances), and signals leave the settings
# file alone.
# Usage: robustness_check.sh MOSSVALE X_HELPER
set -u
saver=$1
helper=$2
here=$(dirname "$0")
. "$here/../check_common.sh"
. "$here/x_checks.sh"
# Seconds a saver may take to end; the sanitizer build is several times slower.
end_limit=${ROBUSTNESS_END_LIMIT:-2}
new_check_home
# The music plays through a silent driver: a sound server's client library
# keeps files of its own under XDG_CONFIG_HOME, and this check is about ours.
export SDL_AUDIODRIVER=dummy
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# The first display number with no server behind it.
free_display() {
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo "$n"
}

# Starts an Xvfb of its own; sets xvfb_pid and display.
start_xvfb() {
  # Xvfb picks a free display itself and names it once it listens.
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${1:-800x600x24}" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  pids+=("$xvfb_pid")
  local end=$((SECONDS + hang_limit))
  while ((SECONDS < end)) && kill -0 "$xvfb_pid" 2>/dev/null; do
    if [ -s "$work/display" ]; then
      display=":$(head -1 "$work/display")"
      return 0
    fi
    sleep 0.05
  done
  fail "Xvfb did not start"
  return 1
}

# ends_quickly WHAT PID ERRFILE PATTERN: PID must end within 2 s of now with
# code 0 and have said PATTERN on standard error.
ends_quickly() {
  local what=$1 pid=$2 err=$3 pattern=$4
  if wait_for_exit "$pid" "$end_limit"; then
    [ "$status" = 0 ] || fail "$what: exit code $status"
    grep -q -- "$pattern" "$err" || { fail "$what: did not say '$pattern'"; sed 's/^/    /' "$err"; }
    [ "$status" = 0 ] && grep -q -- "$pattern" "$err" && pass "$what"
  else
    fail "$what: still running after $end_limit s"
    kill -9 "$pid" 2>/dev/null
  fi
}

# --- 1: no usable display ------------------------------------------------------
dead=":$(free_display)"
for mode in /s /t; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$saver" $mode 2>"$work/err" &
  ends_quickly "$mode with no DISPLAY" $! "$work/err" "Could not initialize Direct3D"
  tr '\n' ' ' <"$work/err" | grep -q "No X display: DISPLAY is not set" || fail "$mode with no DISPLAY: the cause is not named"
  env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$dead" "$saver" $mode 2>"$work/err" &
  ends_quickly "$mode with DISPLAY=$dead (no server)" $! "$work/err" "Could not initialize Direct3D"
  tr '\n' ' ' <"$work/err" | grep -q "No X display: cannot connect to X server \"$dead\"" ||
    fail "$mode with DISPLAY=$dead: the cause is not named"
done
# The settings dialog has nothing to show itself on either.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$saver" /c 2>"$work/err" &
ends_quickly "/c with no DISPLAY" $! "$work/err" "cannot show the settings dialog"

start_xvfb || exit 1
export DISPLAY=$display
unset SDL_VIDEODRIVER WAYLAND_DISPLAY

# --- 2: XSCREENSAVER_WINDOW naming nothing -------------------------------------
XSCREENSAVER_WINDOW=0x5fffff1 "$saver" /s 2>"$work/err" &
ends_quickly "XSCREENSAVER_WINDOW naming no window" $! "$work/err" "XSCREENSAVER_WINDOW names window 0x5fffff1"

# --- 3: hosted by XScreenSaver beside an open /t window --------------------------
"$saver" /t 2>"$work/test.err" &
test_pid=$!
pids+=("$test_pid")
if wid=$(wait_for_window "$test_pid") && wait_for_viewable "$wid"; then
  coproc HOST { "$helper" host 320 240; }
  read -r host_id <&"${HOST[0]}"
  XSCREENSAVER_WINDOW=$(printf '0x%x' "$host_id") "$saver" /s 2>"$work/hosted.err" &
  hosted=$!
  pids+=("$hosted")
  # It draws into the host: wait for the host's own colour to be covered.
  end=$((SECONDS + hang_limit))
  while kill -0 "$hosted" 2>/dev/null && ((SECONDS < end)); do
    [ "$("$helper" uncovered "$host_id")" = 0 ] && break
    sleep 0.05
  done
  if kill -0 "$hosted" 2>/dev/null; then
    pass "hosted saver runs beside an open /t window"
    kill -TERM "$hosted"
    ends_quickly "hosted saver on SIGTERM" "$hosted" "$work/hosted.err" "SIGTERM"
  else
    fail "hosted saver ended beside an open /t window"
  fi
  exec {HOST[1]}>&-
  # --- 4: the three signals --------------------------------------------------------
  kill -TERM "$test_pid"
  ends_quickly "/t beside the hosted saver on SIGTERM" "$test_pid" "$work/test.err" "SIGTERM"
else
  fail "/t opened no window"
fi
wait_for_no_window

for sig in TERM INT HUP; do
  "$saver" /t 2>"$work/err" &
  pid=$!
  pids+=("$pid")
  if wid=$(wait_for_window "$pid") && wait_for_viewable "$wid"; then
    kill -"$sig" "$pid"
    ends_quickly "/t on SIG$sig" "$pid" "$work/err" "SIG$sig"
  else
    # Still running without a window after the hang limit: end it rather
    # than wait for it forever.
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
    wait "$pid"
    fail "/t opened no window (SIG$sig): exit code $?, $(window_count) window(s) of ours on the screen"
    sed 's/^/    /' "$work/err"
  fi
  wait_for_no_window
done
[ -z "$(ls -A "$XDG_CONFIG_HOME")" ] && pass "nothing written on the way out" ||
  fail "files written: $(ls -A "$XDG_CONFIG_HOME")"

# While an error box is open: a screen of depth 8 has no OpenGL visual, so
# start-up shows "Could not initialize Direct3D..." and waits for its button.
kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null
start_xvfb 640x480x8 || exit 1
export DISPLAY=$display
for sig in TERM HUP; do
  "$saver" /s 2>"$work/err" &
  pid=$!
  pids+=("$pid")
  box=$(wait_for_error_box "$pid")
  if [ -n "$box" ]; then
    kill -"$sig" "$pid"
    ends_quickly "SIG$sig while an error box is open" "$pid" "$work/err" "SIG$sig"
    # The box goes with the program.
    end=$((SECONDS + hang_limit))
    while xwininfo -root -tree 2>/dev/null | grep -q '"Error!"' && ((SECONDS < end)); do sleep 0.05; done
    xwininfo -root -tree 2>/dev/null | grep -q '"Error!"' && fail "an error box outlived the program (SIG$sig)"
  else
    fail "no error box on a screen without OpenGL (SIG$sig)"
    kill -9 "$pid" 2>/dev/null
  fi
done
kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null

# --- 5: the X server goes away ---------------------------------------------------
start_xvfb || exit 1
export DISPLAY=$display
"$saver" /t 2>"$work/err" &
pid=$!
pids+=("$pid")
if wid=$(wait_for_window "$pid") && wait_for_viewable "$wid"; then
  kill -9 "$xvfb_pid"
  ends_quickly "/t when the X server goes away" "$pid" "$work/err" "lost the connection to the X server"
else
  fail "/t opened no window (server loss)"
fi

tally
