#!/usr/bin/env bash
# Runs the settings dialog the way a user opens it and works it with input
# synthesised through X:
#   `mossvale /c`: the dialog appears, titled "Mossvale 3D Screensaver
#   Configuration"; a click on "Show FPS" and on OK stores ShowFPS on;
#   a click on a box and on Cancel, Escape or closing the window leaves the
#   settings file as it was, Enter stores like OK; `mossvale` without a switch opens it too; a saver start
#   while it is open ends at once; "About..." opens the About box; "Visit..."
#   hands the build's web address, as one argument, to the desktop's default
#   handler for it (here a stand-in that writes down its arguments).
# Usage: settings_dialog_check.sh MOSSVALE X_HELPER WEB_ADDRESS
# Runs on an X server of its own (Xvfb); set DIALOG_CHECK_ON_DISPLAY=1 to use
# $DISPLAY. With SCREENSHOT_DIR set, keeps pictures of the dialog and the box.
set -u
saver=$1
helper=$2
address=$3
. "$(dirname "$0")/../check_common.sh"
run_on_own_x_server DIALOG_CHECK_ON_DISPLAY 1280x1024x24 "$0" "$@"
new_check_home
# No accessibility bus or settings daemon on a bare X server.
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
settings=$XDG_CONFIG_HOME/mossvale3d/registry.reg
# The desktop's default web handler: a stand-in that writes its arguments down.
export XDG_DATA_HOME=$work/data
mkdir -p "$XDG_DATA_HOME/applications"
cat >"$work/handler" <<HANDLER
#!/bin/sh
for argument in "\$@"; do printf '%s\n' "\$argument"; done >"$work/visited.tmp"
mv "$work/visited.tmp" "$work/visited"
HANDLER
chmod +x "$work/handler"
printf '[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=%s %%u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n' \
  "$work/handler" >"$XDG_DATA_HOME/applications/stand-in-browser.desktop"
printf '[Default Applications]\nx-scheme-handler/http=stand-in-browser.desktop\nx-scheme-handler/https=stand-in-browser.desktop\n' \
  >"$XDG_CONFIG_HOME/mimeapps.list"
title='Mossvale 3D Screensaver Configuration'
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 10 s for a window with this exact title; prints its id.
wait_for_title() {
  for _ in $(seq 1 100); do
    local id
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

# Clicks the middle of a control given in dialog units (x y width height),
# scaled by the dialog's size (348 x 322 units).
click_control() {
  local wid=$1 x=$2 y=$3 w=$4 h=$5
  local width height
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  width=$WIDTH
  height=$HEIGHT
  local px=$(( (2 * x + w) * width / (2 * 348) ))
  local py=$(( (2 * y + h) * height / (2 * 322) ))
  xdotool mousemove --window "$wid" "$px" "$py" click 1
  sleep 0.3
}
show_fps() { click_control "$1" 191 108 49 10; }
ok_button() { click_control "$1" 206 301 63 13; }
cancel_button() { click_control "$1" 273 301 63 13; }
about_button() { click_control "$1" 273 250 63 13; }
visit_button() { click_control "$1" 206 250 63 13; }

# Starts the dialog with the given arguments; sets `pid` and `wid`.
open_dialog() {
  "$saver" "$@" 2>>"$work/dialog.err" &
  pid=$!
  pids+=("$pid")
  if ! wid=$(wait_for_title "$title"); then
    fail "mossvale $* shows no window titled '$title'"
    return 1
  fi
  sleep 1  # drawn and mapped
  return 0
}

finish() {
  local what=$1
  if wait_for_exit "$pid" 10; then
    [ "$status" = 0 ] && pass "$what: exit 0" || fail "$what: exit code $status"
  else
    kill "$pid"; fail "$what: the dialog did not close"
  fi
}

# --- OK stores the change -------------------------------------------------------
if open_dialog /c; then
  pass "/c shows the settings dialog"
  shot settings_dialog
  # A saver start while the dialog is open ends at once.
  "$saver" /t &
  second=$!
  if wait_for_exit "$second" 10; then
    [ "$status" = 0 ] && pass "/t while the dialog is open exits 0" || fail "/t exit code $status"
  else
    kill "$second"; fail "/t runs while the dialog is open"
  fi
  show_fps "$wid"
  ok_button "$wid"
  finish "OK"
  if grep -q '"ShowFPS"=dword:00000002' "$settings" 2>/dev/null; then
    pass "OK stored ShowFPS on"
  else
    fail "OK did not store ShowFPS on: $(cat "$settings" 2>/dev/null)"
  fi
  grep -q '"SFX"=dword:00000001' "$settings" 2>/dev/null && pass "OK stored SFX off" || fail "SFX not stored off"
fi

# --- Cancel and closing store nothing ------------------------------------------
before=$(cat "$settings" 2>/dev/null)
if open_dialog; then
  pass "no switch shows the settings dialog"
  show_fps "$wid"
  cancel_button "$wid"
  finish "Cancel"
  [ "$(cat "$settings")" = "$before" ] && pass "Cancel left the file unchanged" || fail "Cancel changed the file"
fi
if open_dialog /c; then
  show_fps "$wid"
  "$helper" close "$wid"
  finish "closing"
  [ "$(cat "$settings")" = "$before" ] && pass "closing left the file unchanged" || fail "closing changed the file"
fi

# --- keys: Escape is Cancel, Enter is OK (the focus on a check box) -------------
if open_dialog /c; then
  show_fps "$wid"
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool key Escape
  finish "Escape"
  [ "$(cat "$settings")" = "$before" ] && pass "Escape left the file unchanged" || fail "Escape changed the file"
fi
if open_dialog /c; then
  show_fps "$wid"  # ShowFPS was on: now off
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool key Return
  finish "Enter"
  grep -q '"ShowFPS"=dword:00000001' "$settings" && pass "Enter stored ShowFPS off" || fail "Enter did not store"
fi

# --- a slider moved with the arrow keys stores what its thumb shows ------------
# From "Show FPS" Tab goes back through its group's predecessors: the cobweb
# list, the antialiasing list, then the gamma slider.
if open_dialog /c; then
  show_fps "$wid"
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool key shift+Tab shift+Tab shift+Tab
  sleep 0.3
  gamma_before=$(sed -n 's/^"GmCntrl"=dword:0*\([0-9a-f]*\)$/\1/p' "$settings")
  xdotool key Right Right Right
  sleep 0.3
  shot gamma_by_keys
  xdotool key Return
  finish "arrow keys then Enter"
  wanted=$(printf '%x' $(( 16#${gamma_before:-64} + 3 )))
  grep -q "\"GmCntrl\"=dword:0*$wanted\$" "$settings" && pass "three arrow-key steps stored gamma 0x$wanted" ||
    fail "the key-moved gamma was not stored: $(grep GmCntrl "$settings")"
fi

# --- the About box -----------------------------------------------------------------
if open_dialog /c; then
  about_button "$wid"
  if about=$(wait_for_title About); then
    pass "About... opens the About box"
    sleep 1
    shot about_box
    xdotool windowfocus --sync "$about" 2>/dev/null
    xdotool key Return
    sleep 0.5
    xdotool search --name '^About$' >/dev/null 2>&1 && { fail "the About box stays"; "$helper" close "$about"; }
  else
    fail "About... opened nothing"
  fi
  cancel_button "$wid"
  finish "Cancel after About"
fi

# --- Visit... -------------------------------------------------------------------------
if open_dialog /c; then
  visit_button "$wid"
  for _ in $(seq 1 50); do [ -e "$work/visited" ] && break; sleep 0.1; done
  if [ -e "$work/visited" ]; then
    [ "$(cat "$work/visited")" = "$address" ] && pass "Visit... hands $address to the web handler as one argument" ||
      fail "the web handler got: $(cat "$work/visited")"
  else
    fail "Visit... started no web handler"
  fi
  cancel_button "$wid"
  finish "Cancel after Visit"
fi

[ -s "$work/dialog.err" ] && { echo "--- the program's error output:"; cat "$work/dialog.err"; }
tally
