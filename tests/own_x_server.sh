#!/usr/bin/env bash
# Usage: own_x_server.sh WxHxD COMMAND [ARG...]
# Runs COMMAND on a virtual X server of its own. Xvfb picks a free display
# number itself (-displayfd), so checks started side by side can never end up
# on one server (as two `xvfb-run -a` started at the same moment can).
# XVFB_OPTIONS adds options of the server's own, split at blanks (for example
# "-extension GLX" for a display without OpenGL).
set -u
screen=$1
shift
dir=$(mktemp -d)
read -r -a options <<<"${XVFB_OPTIONS:-}"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "${options[@]}" 3>"$dir/display" >"$dir/log" 2>&1 &
xvfb=$!
for _ in $(seq 1 1200); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$dir/display" ]; then
  echo "own_x_server: Xvfb did not start" >&2
  cat "$dir/log" >&2
  kill "$xvfb" 2>/dev/null
  rm -rf "$dir"
  exit 1
fi
export DISPLAY=":$(head -1 "$dir/display")"
unset XVFB_OPTIONS
unset XAUTHORITY
"$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$dir"
exit "$status"
