#!/usr/bin/env bash
# The saver under the real XScreenSaver (6.x), as an ordinary user would set
# it up from the README: the build installed into a staging prefix, the
# README's line in ~/.xscreensaver, the daemon on a virtual X server.
#   xscreensaver-settings' list shows "Mossvale 3D" (a picture of it is kept);
#   activating runs the module ("mossvale --root") and it draws;
#   deactivating ends the module with exit code 0; the daemon's -verbose log
#   of that deactivation is printed and kept.
# On demand (it takes about a minute and needs the xscreensaver package):
#   tests/install/xscreensaver_daemon_check.sh BUILD_DIR [OUT_DIR]
# OUT_DIR (default: a temporary folder, printed) receives the pictures and the
# log. Run as root it runs XScreenSaver as the user "nobody" (XScreenSaver
# refuses to run as root); otherwise as the caller.
set -u
build=$(cd "$1" && pwd)
out=${2:-$(mktemp -d)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
. "$(dirname "$0")/../check_common.sh"
for tool in xscreensaver xscreensaver-command xscreensaver-settings Xvfb import xdotool; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install xscreensaver imagemagick xdotool xvfb)"; exit 77; }
done
line='GL: "Mossvale 3D"  mossvale --root'

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  sleep 0.5
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

as_user=()
if [ "$(id -u)" = 0 ]; then as_user=(runuser -u nobody --); fi

# The install, where the user's PATH finds it.
cmake --install "$build" --prefix "$work/stage" >"$work/install.log" 2>&1 || { fail "cmake --install"; cat "$work/install.log"; exit 1; }
chmod -R a+rX "$work/stage"
home=$work/home
mkdir -p "$home"
cat >"$home/.xscreensaver" <<CONF
mode:		one
selected:	0
timeout:	0:30:00
lock:		False
splash:		False
fade:		False
unfade:		False
programs:	$line \\n\\
CONF
chmod -R a+rwX "$home"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")"
user_env=(env HOME="$home" DISPLAY="$DISPLAY" PATH="$work/stage/bin:/usr/bin:/bin"
          XDG_CONFIG_HOME="$home/.config" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory SDL_AUDIODRIVER=dummy)

# --- the list ---------------------------------------------------------------
"${as_user[@]}" "${user_env[@]}" xscreensaver-settings >"$work/settings.log" 2>&1 &
pids+=($!)
settings_pid=$!
wid=""
for _ in $(seq 1 200); do
  wid=$(xdotool search --name 'XScreenSaver' 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  sleep 0.1
done
sleep 3
import -window root "$out/xscreensaver_settings.png"
if [ -n "$wid" ]; then
  pass "xscreensaver-settings is up (picture: $out/xscreensaver_settings.png)"
else
  fail "xscreensaver-settings showed no window"; cat "$work/settings.log"
fi
kill "$settings_pid" 2>/dev/null
wait "$settings_pid" 2>/dev/null

# --- the daemon: activate, run, deactivate --------------------------------------
"${as_user[@]}" "${user_env[@]}" xscreensaver -no-splash -verbose >"$work/daemon.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  "${as_user[@]}" "${user_env[@]}" xscreensaver-command -version >/dev/null 2>&1 && break
  sleep 0.1
done
"${as_user[@]}" "${user_env[@]}" xscreensaver-command -activate >/dev/null 2>&1
module=""
for _ in $(seq 1 200); do
  module=$(pgrep -f -x -- "mossvale --root" | head -1)
  [ -n "$module" ] && break
  sleep 0.1
done
if [ -n "$module" ]; then
  pass "activating runs the module (pid $module)"
  sleep 8  # loaded and drawing
  kill -0 "$module" 2>/dev/null && pass "the module keeps running" || fail "the module ended by itself"
  import -window root "$out/xscreensaver_running.png"
  mark=$(wc -l <"$work/daemon.log")
  start=$(date +%s%N)
  "${as_user[@]}" "${user_env[@]}" xscreensaver-command -deactivate >/dev/null 2>&1
  while kill -0 "$module" 2>/dev/null && (( ($(date +%s%N) - start) / 1000000 < 10000 )); do sleep 0.01; done
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  if kill -0 "$module" 2>/dev/null; then
    fail "the module still runs 10 s after the deactivation"
  else
    pass "deactivating ends the module ($elapsed ms after the command)"
  fi
  sleep 1
  tail -n +"$((mark + 1))" "$work/daemon.log" >"$out/deactivation.log"
  echo "--- xscreensaver -verbose, the deactivation:"
  sed 's/^/    /' "$out/deactivation.log"
  grep -Eqi 'exited|terminated|killed' "$out/deactivation.log" && ! grep -Eqi 'exited with status [1-9]|crashed|signal' "$out/deactivation.log" &&
    pass "the daemon saw the module end cleanly" || fail "the daemon's log does not show a clean end"
else
  fail "activating did not run 'mossvale --root'"
  sed 's/^/    /' "$work/daemon.log"
fi
cp "$work/daemon.log" "$out/daemon.log"
echo "pictures and logs in $out"
tally
