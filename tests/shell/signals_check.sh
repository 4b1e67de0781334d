#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the program at every moment, each with exit
# code 0, within SIGNALS_END_LIMIT_MS of the signal (500 ms; more under the
# sanitizers), saying which signal it was, leaving the settings file as it was:
#   0.1 s after start (SIGNALS_FIRST_MOMENT seconds: an instrumented build
#   takes longer to load its libraries, before any handler can exist);
#   while loading (its window is up, the first frame not yet shown);
#   in the frame loop (the first frame shown);
#   with the start-up error box open (an OpenGL too old for the saver);
#   in the settings dialog.
# Usage: signals_check.sh MOSSVALE
# Runs on an X server of its own. The limits hold for an idle machine; on a
# busy one (load average above the number of processors) both the limit and
# the first moment grow in proportion to the load, since the program then
# gets only that share of a processor.
set -u
saver=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../check_common.sh"
run_on_own_x_server SIGNALS_CHECK_ON_DISPLAY 1024x768x24 "$0" "$@"
. "$here/x_checks.sh"
new_check_home
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory SDL_AUDIODRIVER=dummy
load_factor=$(awk -v n="$(nproc)" '{f = $1 / n; if (f < 1) f = 1; printf "%.2f", f}' /proc/loadavg)
limit_ms=$(awk -v l="${SIGNALS_END_LIMIT_MS:-500}" -v f="$load_factor" 'BEGIN {printf "%d", l * f}')
first_moment=$(awk -v m="${SIGNALS_FIRST_MOMENT:-0.1}" -v f="$load_factor" 'BEGIN {printf "%.2f", m * f}')
echo "load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) processors: limit $limit_ms ms, first moment $first_moment s"
settings=$XDG_CONFIG_HOME/mossvale3d/registry.reg
title='Mossvale 3D Screensaver Configuration'
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# A stored settings file the program must leave byte for byte as it is.
mkdir -p "$(dirname "$settings")"
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\QUILLFEN Studio\\Mossvale 3D Screensaver]\n"ShowFPS"=dword:00000002\n' >"$settings"
before=$(md5sum <"$settings")

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Waits (up to the hang limit) until file $2 holds pattern $3 while process $1 runs.
wait_for_output() {
  local pid=$1 file=$2 pattern=$3 end=$((SECONDS + hang_limit))
  while ((SECONDS < end)) && kill -0 "$pid" 2>/dev/null; do
    grep -q -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.02
  done
  return 1
}

wait_for_dialog() {
  local pid=$1 end=$((SECONDS + hang_limit)) id
  while ((SECONDS < end)) && kill -0 "$pid" 2>/dev/null; do
    id=$(xdotool search --name "^$title\$" 2>/dev/null | head -1)
    [ -n "$id" ] && wait_for_viewable "$id" && return 0
    sleep 0.05
  done
  return 1
}

# signal_ends SIG MOMENT PID ERRFILE: sends SIG now; PID must end with 0 within
# the limit, having named the signal, and the settings file must be as it was.
signal_ends() {
  local sig=$1 moment=$2 pid=$3 err=$4 start elapsed
  start=$(now_ms)
  kill -"$sig" "$pid"
  while kill -0 "$pid" 2>/dev/null && (($(now_ms) - start < 20000)); do sleep 0.01; done
  elapsed=$(($(now_ms) - start))
  if kill -0 "$pid" 2>/dev/null; then
    fail "SIG$sig $moment: still running after 20 s"
    kill -9 "$pid"
    wait "$pid" 2>/dev/null
    return
  fi
  wait "$pid"
  local code=$? bad=0
  [ "$code" = 0 ] || { fail "SIG$sig $moment: exit code $code"; bad=1; }
  ((elapsed <= limit_ms)) || { fail "SIG$sig $moment: ended $elapsed ms after the signal (limit $limit_ms ms)"; bad=1; }
  grep -q "SIG$sig received" "$err" || { fail "SIG$sig $moment: did not name the signal"; sed 's/^/    /' "$err"; bad=1; }
  [ "$(md5sum <"$settings")" = "$before" ] && [ "$(ls -A "$XDG_CONFIG_HOME/mossvale3d")" = registry.reg ] ||
    { fail "SIG$sig $moment: the settings folder changed: $(ls -A "$XDG_CONFIG_HOME/mossvale3d")"; bad=1; }
  [ "$bad" = 0 ] && pass "SIG$sig $moment: exit 0 after $elapsed ms"
  wait_for_no_window
}

for sig in TERM INT HUP; do
  # 0.1 s after start.
  "$saver" /t 2>"$work/err" &
  pid=$!
  pids+=("$pid")
  sleep "$first_moment"
  signal_ends "$sig" "$first_moment s after start" "$pid" "$work/err"

  # While loading: the window is there, the first frame is not.
  "$saver" /t --time-to-first-frame 2>"$work/err" &
  pid=$!
  pids+=("$pid")
  if wait_for_window "$pid" >/dev/null; then
    if grep -q "time to first frame" "$work/err"; then
      echo "note: SIG$sig while loading: the loading was over before the signal (taken as the frame loop)"
    fi
    signal_ends "$sig" "while loading" "$pid" "$work/err"
  else
    fail "SIG$sig while loading: no window"
  fi

  # In the frame loop.
  "$saver" /t --time-to-first-frame 2>"$work/err" &
  pid=$!
  pids+=("$pid")
  if wait_for_output "$pid" "$work/err" "time to first frame"; then
    signal_ends "$sig" "in the frame loop" "$pid" "$work/err"
  else
    fail "SIG$sig in the frame loop: no first frame"
  fi

  # With the start-up error box open: an OpenGL older than the saver needs.
  MESA_GL_VERSION_OVERRIDE=2.1 "$saver" /s 2>"$work/err" &
  pid=$!
  pids+=("$pid")
  if [ -n "$(wait_for_error_box "$pid")" ]; then
    signal_ends "$sig" "with the error box open" "$pid" "$work/err"
    end=$((SECONDS + hang_limit))
    while xwininfo -root -tree 2>/dev/null | grep -q '"Error!"' && ((SECONDS < end)); do sleep 0.05; done
    xwininfo -root -tree 2>/dev/null | grep -q '"Error!"' && fail "SIG$sig: an error box outlived the program"
  else
    fail "SIG$sig with the error box open: no error box"
    sed 's/^/    /' "$work/err"
  fi

  # In the settings dialog.
  "$saver" /c 2>"$work/err" &
  pid=$!
  pids+=("$pid")
  if wait_for_dialog "$pid"; then
    signal_ends "$sig" "in the settings dialog" "$pid" "$work/err"
  else
    fail "SIG$sig in the settings dialog: no dialog"
  fi
done

tally
