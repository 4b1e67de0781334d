#!/usr/bin/env bash
# The wallpaper under a virtual X server of its own:
#   --wallpaper makes one window of the desktop type, of a class of its own,
#   which a key press or a click does not end and SIGTERM does; a saver
#   started over it runs (the one-instance rule leaves the wallpaper out);
#   -root -window-id ID draws into the window given;
#   a window id that is not one, or names no window, is reported and the
#   program ends.
# Usage: wallpaper_check.sh MOSSVALE X_HELPER
set -u
saver=$1
helper=$2
here=$(dirname "$0")
. "$here/../check_common.sh"
run_on_own_x_server MOSSVALE_WALLPAPER_CHECK 1024x768x24 "$0" "$@"
. "$here/x_checks.sh"
new_check_home
export SDL_AUDIODRIVER=dummy
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
wallpaper_class='^Mossvale3D-Wallpaper$'

# refused ARGS PATTERN: the program ends within the hang limit, saying PATTERN.
refused() {
  local pattern=$1
  shift
  "$saver" "$@" 2>"$work/refused.err" &
  local pid=$!
  pids+=("$pid")
  if wait_for_exit "$pid" "$hang_limit"; then
    grep -q -- "$pattern" "$work/refused.err" && pass "$* reported" || { fail "$*: said '$(cat "$work/refused.err")'"; }
  else
    fail "$* still running"
  fi
}
refused "not a window id" --window-id nope
refused "needs a window id" -root -window-id
refused "which does not exist" -root -window-id 0x3ffffff

# --- --wallpaper ---------------------------------------------------------------
"$saver" --wallpaper 2>"$work/wallpaper.err" &
wallpaper=$!
pids+=("$wallpaper")
end=$((SECONDS + hang_limit))
wid=
while ((SECONDS < end)) && [ -z "$wid" ] && kill -0 "$wallpaper" 2>/dev/null; do
  wid=$(xdotool search --classname "$wallpaper_class" 2>/dev/null | head -1)
  sleep 0.05
done
if [ -n "$wid" ]; then
  type=$(xprop -id "$wid" _NET_WM_WINDOW_TYPE)
  [[ "$type" == *_NET_WM_WINDOW_TYPE_DESKTOP* ]] && pass "a desktop-type window" || fail "window type: $type"
  geometry=$(xwininfo -id "$wid" | grep -E 'Width|Height' | tr -s ' \n' ' ')
  [[ "$geometry" == *"Width: 1024 Height: 768"* ]] && pass "it covers the screen" || fail "geometry: $geometry"
  wait_for_viewable "$wid"
  xdotool mousemove 300 300 key space click 1 click 3
  sleep 1
  kill -0 "$wallpaper" 2>/dev/null && pass "a key press and clicks leave it running" || fail "it ended on input"

  # A saver over it: it starts (the wallpaper is no other instance) and ends on a key.
  "$saver" /s 2>"$work/s.err" &
  over=$!
  pids+=("$over")
  if wait_for_window "$over" >/dev/null && wait_for_viewable "$(xdotool search --classname "$saver_class" | head -1)"; then
    pass "a saver starts over the wallpaper"
    sleep 1
    xdotool key space
    wait_for_exit "$over" "$hang_limit" && pass "the saver ends on a key" || fail "the saver did not end on a key"
  else
    fail "no saver over the wallpaper: $(cat "$work/s.err")"
  fi
  kill -0 "$wallpaper" 2>/dev/null && pass "the wallpaper goes on" || fail "the wallpaper ended with the saver"

  kill -TERM "$wallpaper"
  if wait_for_exit "$wallpaper" 2; then
    pass "SIGTERM ends it (exit $status)"
  else
    fail "still running 2 s after SIGTERM"
  fi
else
  fail "no wallpaper window: $(cat "$work/wallpaper.err")"
fi

# --- -root -window-id ID: draws into a window it is given --------------------------
exec 5> >("$helper" host 320 240 "host" >"$work/host.id")
for _ in $(seq 200); do [ -s "$work/host.id" ] && break; sleep 0.05; done
host=$(cat "$work/host.id")
"$saver" -root -window-id "$(printf '0x%x' "$host")" 2>"$work/id.err" &
inside=$!
pids+=("$inside")
drawn=
end=$((SECONDS + hang_limit))
while ((SECONDS < end)) && kill -0 "$inside" 2>/dev/null; do
  if [ "$("$helper" uncovered "$host")" = 0 ]; then drawn=1; break; fi
  sleep 0.2
done
[ -n "$drawn" ] && pass "-window-id: draws into the given window" || fail "-window-id: window not drawn: $(cat "$work/id.err")"
shot wallpaper_window_id
kill -TERM "$inside"
wait_for_exit "$inside" 2 && pass "-window-id: SIGTERM ends it" || fail "-window-id: still running after SIGTERM"
exec 5>&-

tally
