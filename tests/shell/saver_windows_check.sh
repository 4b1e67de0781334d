#!/usr/bin/env bash
# Runs the saver under X the way users and screen-saver daemons do and checks
# its windows and how it ends:
#   /t opens "D3D MOSSVALE3D" of class "QS D3D MOSSVALE3D", survives a key,
#      exits 0 when closed; a second /t or /s exits at once with 0, and so
#      does a start while the settings dialog is open;
#   /s ends on a key, on a click, and on the 31st mouse move;
#   /p ID draws a child inside a real window and ends when that window goes;
#      /p without a usable window ends by itself.
# Usage: saver_windows_check.sh MOSSVALE X_HELPER
# Runs on an X server of its own (Xvfb), so that other tests' windows, focus
# and input cannot interfere; set SAVER_CHECK_ON_DISPLAY=1 to use $DISPLAY.
set -u
saver=$1
helper=$2
. "$(dirname "$0")/../check_common.sh"
run_on_own_x_server SAVER_CHECK_ON_DISPLAY 1024x768x24 "$0" "$@"
new_check_home
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/x_checks.sh"

# --- /t -----------------------------------------------------------------------
"$saver" /t 2>"$work/t.err" &
saver_pid=$!
pids+=("$saver_pid")
if wid=$(wait_for_window "$saver_pid"); then
  name=$(xdotool getwindowname "$wid")
  [ "$name" = "D3D MOSSVALE3D" ] && pass "/t title" || fail "/t title is '$name'"
  class=$(xprop -id "$wid" WM_CLASS)
  [[ "$class" == *'"QS D3D MOSSVALE3D"'* ]] && pass "/t class" || fail "/t class is $class"
  shot test_window
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool key a
  xdotool click 1
  sleep 1
  kill -0 "$saver_pid" 2>/dev/null && pass "/t survives a key and a click" || fail "/t ended on a key"

  for mode in /t /s; do
    "$saver" $mode &
    second=$!
    if wait_for_exit "$second" "$hang_limit"; then
      [ "$status" = 0 ] && pass "second $mode exits 0" || fail "second $mode exit code $status"
    else
      kill "$second"; fail "second $mode still running"
    fi
    [ "$(window_count)" = 1 ] && pass "second $mode made no window" || fail "second $mode made a window"
  done

  "$helper" close "$wid"
  if wait_for_exit "$saver_pid" "$hang_limit"; then
    [ "$status" = 0 ] && pass "/t closed, exit 0" || { fail "/t exit code $status"; cat "$work/t.err"; }
  else
    fail "/t did not end when closed"
  fi
else
  fail "/t opened no window"
fi
wait_for_no_window || fail "windows left behind by /t"

# --- /s -------------------------------------------------------------------------
run_saver_and() {
  local what=$1
  shift
  "$saver" /s 2>"$work/s.err" &
  local pid=$!
  pids+=("$pid")
  local wid
  if ! wid=$(wait_for_window "$pid"); then
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid"  # no window by the hang limit
    wait "$pid"
    fail "/s opened no window ($what): exit code $?"
    sed 's/^/    /' "$work/s.err"
    return
  fi
  # Input sent before the window shows would reach the screen behind it.
  wait_for_viewable "$wid" || fail "/s window never shown ($what)"
  [ "$what" = key ] && shot saver
  "$@"
  if wait_for_exit "$pid" "$hang_limit"; then
    [ "$status" = 0 ] && pass "/s ends on $what, exit 0" || fail "/s exit code $status on $what"
  else
    kill "$pid"; wait "$pid" 2>/dev/null; fail "/s did not end on $what"
  fi
  wait_for_no_window || fail "windows left behind by /s ($what)"
}
moves() {
  local n=$1
  for i in $(seq 1 "$n"); do xdotool mousemove $((100 + i * 7)) $((100 + (i % 5) * 9)); sleep 0.02; done
}
run_saver_and key xdotool key space
run_saver_and click xdotool click 1

# Thirty moves are tolerated, more end it.
"$saver" /s &
pid=$!
pids+=("$pid")
if wid=$(wait_for_window "$pid") && wait_for_viewable "$wid"; then
  xdotool mousemove 50 50; sleep 0.3
  moves 25
  sleep 0.5
  kill -0 "$pid" 2>/dev/null && pass "/s survives 25 mouse moves" || fail "/s ended within 30 moves"
  moves 60
  if wait_for_exit "$pid" "$hang_limit"; then pass "/s ends on more than 30 mouse moves"; else kill "$pid"; fail "/s ignores mouse moves"; fi
else
  fail "/s opened no window (moves)"
fi
wait_for_no_window || fail "windows left behind by /s (moves)"

# --- /p -------------------------------------------------------------------------
coproc HOST { "$helper" host 155 115; }
host_pid=$HOST_PID
read -r host_id <&"${HOST[0]}"
"$saver" /p "$host_id" &
pid=$!
pids+=("$pid")
child=""
end=$((SECONDS + hang_limit))
while ((SECONDS < end)) && kill -0 "$pid" 2>/dev/null; do
  child=$(xwininfo -children -id "$host_id" 2>/dev/null | grep -E '^\s+0x[0-9a-f]+' | head -1 | awk '{print $1}')
  [ -n "$child" ] && break
  sleep 0.05
done
if [ -n "$child" ]; then
  pass "/p made a child window $child in $host_id"
  geometry=$(xwininfo -id "$child" | grep -E 'Width|Height' | awk '{print $2}' | tr '\n' x)
  [ "$geometry" = "155x115x" ] && pass "/p child fills its host" || fail "/p child geometry $geometry"
  # None of the host's own colour may show through the preview once it has
  # painted.
  end=$((SECONDS + hang_limit))
  while uncovered=$("$helper" uncovered "$host_id") && [ "$uncovered" != 0 ] && ((SECONDS < end)); do sleep 0.05; done
  shot preview
  [ "$uncovered" = 0 ] && pass "/p covers its host" || fail "/p leaves $uncovered pixels of its host uncovered"
  # A running preview does not stop a full-screen start.
  "$saver" /s &
  full=$!
  pids+=("$full")
  if wid=$(wait_for_window "$full") && wait_for_viewable "$wid"; then
    pass "/s starts while a preview runs"
  else
    fail "/s blocked by a preview"
  fi
  xdotool key space
  wait_for_exit "$full" "$hang_limit" || kill "$full"
  wait_for_no_window || fail "windows left behind by /s beside the preview"
else
  fail "/p made no child window"
fi
sleep 0.5
kill -0 "$pid" 2>/dev/null && pass "/p lives while its host does" || fail "/p ended early"
exec {HOST[1]}>&-   # the host window goes away
if wait_for_exit "$pid" "$hang_limit"; then
  [ "$status" = 0 ] && pass "/p ends with its host, exit 0" || fail "/p exit code $status"
else
  kill "$pid"; fail "/p outlived its host"
fi
wait "$host_pid" 2>/dev/null

# An open settings dialog (found by its title) stops a start too.
coproc DIALOG { "$helper" host 300 200 "Mossvale 3D Screensaver Configuration"; }
dialog_pid=$DIALOG_PID
read -r _ <&"${DIALOG[0]}"
"$saver" /t &
pid=$!
if wait_for_exit "$pid" "$hang_limit"; then
  [ "$status" = 0 ] && [ "$(window_count)" = 0 ] && pass "/t with the settings dialog open exits at once" ||
    fail "/t with the dialog open: exit $status, $(window_count) window(s)"
else
  kill "$pid"; fail "/t runs while the settings dialog is open"
fi
exec {DIALOG[1]}>&-
wait "$dialog_pid" 2>/dev/null

for args in "/p" "/p 12345" "/p 0"; do
  "$saver" $args &
  pid=$!
  if wait_for_exit "$pid" "$hang_limit"; then
    [ "$status" = 0 ] && pass "$args ends by itself" || fail "$args exit code $status"
  else
    kill "$pid"; fail "$args hangs"
  fi
done

tally
