#!/usr/bin/env bash
# The program on a display without OpenGL (an X server without its GLX
# extension):
#   `mossvale /c` still opens the settings dialog, titled "Mossvale 3D
#   Screensaver Configuration"; a click on "Show FPS" and on OK stores ShowFPS
#   on and keeps the stored video mode and antialiasing (the dialog has no
#   modes to offer, so it must not replace them);
#   `mossvale /s` shows its start-up error, "Could not initialize Direct3D...",
#   and ends with exit code 0 once the box is closed.
# Usage: no_opengl_check.sh MOSSVALE X_HELPER
# Runs on an X server of its own; with SCREENSHOT_DIR set, keeps a picture of
# the dialog.
set -u
saver=$1
helper=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../check_common.sh"
XVFB_OPTIONS="-extension GLX" run_on_own_x_server NO_OPENGL_CHECK_ON_DISPLAY 1024x768x24 "$0" "$@"
. "$here/x_checks.sh"
new_check_home
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory SDL_AUDIODRIVER=dummy
settings=$XDG_CONFIG_HOME/mossvale3d/registry.reg
title='Mossvale 3D Screensaver Configuration'
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

if xdpyinfo 2>/dev/null | grep -q GLX; then
  fail "the X server offers GLX: this check needs one without"
fi

# A stored mode the dialog could not list: 1024 x 768, 16 bits, 4 samples.
mkdir -p "$(dirname "$settings")"
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\QUILLFEN Studio\\Mossvale 3D Screensaver]\n"Width"=dword:00000400\n"Height"=dword:00000300\n"BitCount"=dword:00000010\n"FSAA"=dword:00000004\n' \
  >"$settings"

# --- /c opens the dialog, OK stores and keeps the mode ---------------------------
"$saver" /c 2>"$work/dialog.err" &
pid=$!
pids+=("$pid")
wid=""
end=$((SECONDS + hang_limit))
while ((SECONDS < end)) && kill -0 "$pid" 2>/dev/null; do
  wid=$(xdotool search --name "^$title\$" 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  sleep 0.1
done
if [ -n "$wid" ] && wait_for_viewable "$wid"; then
  pass "/c shows the settings dialog without OpenGL"
  sleep 1  # drawn
  if [ -n "${SCREENSHOT_DIR:-}" ] && command -v import >/dev/null; then
    import -window root "$SCREENSHOT_DIR/settings_dialog_no_opengl.png"
  fi
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  # "Show FPS" (191, 108, 49, 10) and OK (206, 301, 63, 13) in dialog units
  # of the 348 x 322 dialog.
  xdotool mousemove --window "$wid" $(((2 * 191 + 49) * WIDTH / 696)) $(((2 * 108 + 10) * HEIGHT / 644)) click 1
  sleep 0.3
  xdotool mousemove --window "$wid" $(((2 * 206 + 63) * WIDTH / 696)) $(((2 * 301 + 13) * HEIGHT / 644)) click 1
  if wait_for_exit "$pid" "$hang_limit"; then
    [ "$status" = 0 ] && pass "OK: exit 0" || fail "OK: exit code $status"
  else
    fail "the dialog did not close on OK"
  fi
  grep -q '"ShowFPS"=dword:00000002' "$settings" && pass "OK stored ShowFPS on" ||
    fail "OK did not store ShowFPS on: $(cat "$settings")"
  kept=1
  for value in '"Width"=dword:00000400' '"Height"=dword:00000300' '"BitCount"=dword:00000010' '"FSAA"=dword:00000004'; do
    grep -q "$value" "$settings" || { fail "OK did not keep $value: $(grep -E 'Width|Height|BitCount|FSAA' "$settings" | tr '\n' ' ')"; kept=0; }
  done
  [ "$kept" = 1 ] && pass "OK kept the stored video mode and antialiasing"
else
  fail "/c shows no window titled '$title'"
  kill -9 "$pid" 2>/dev/null
fi
[ -s "$work/dialog.err" ] && { echo "--- the dialog's error output:"; sed 's/^/    /' "$work/dialog.err"; }

# --- /s reports the start-up error and ends with 0 -----------------------------------
before=$(cat "$settings")
"$saver" /s 2>"$work/saver.err" &
pid=$!
pids+=("$pid")
box=$(wait_for_error_box "$pid")
if [ -n "$box" ]; then
  pass "/s shows an error box"
  "$helper" close "$box"
  if wait_for_exit "$pid" "$hang_limit"; then
    [ "$status" = 0 ] && pass "/s: exit 0 once the box is closed" || fail "/s: exit code $status"
  else
    fail "/s still runs after its error box was closed"
  fi
else
  fail "/s shows no error box"
fi
grep -q "Could not initialize Direct3D" "$work/saver.err" && pass "/s says it could not initialize Direct3D" ||
  { fail "/s did not report the start-up error"; sed 's/^/    /' "$work/saver.err"; }
tr '\n' ' ' <"$work/saver.err" | grep -q "No OpenGL on display .*: its X server has no GLX extension" &&
  pass "/s names the cause: no GLX" || { fail "/s did not name the cause"; sed 's/^/    /' "$work/saver.err"; }
[ "$(window_count)" = 0 ] || fail "/s left a saver window"
[ "$(cat "$settings")" = "$before" ] && pass "/s left the settings file alone" || fail "/s changed the settings file"

tally
