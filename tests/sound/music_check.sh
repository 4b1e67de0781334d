#!/usr/bin/env bash
# Runs the saver in a test window with SDL's file-writing audio driver:
#   Music on: the capture holds sound, and at MusicVolume 25 its level is a
#   quarter of the level at 100;
#   Music off: no audio device is opened (no capture file at all);
#   no audio device: the saver runs all the same and ends with 0.
# Each run ends with SIGTERM, as a session manager ends it.
# Usage: music_check.sh MOSSVALE AUDIO_LEVEL
set -u
saver=$1
level=$2
. "$(dirname "$0")/../check_common.sh"
run_on_own_x_server MUSIC_CHECK_ON_DISPLAY 800x600x24 "$0" "$@"
new_check_home
mkdir -p "$XDG_CONFIG_HOME/mossvale3d"
trap 'rm -rf "$work"' EXIT

# run MUSIC(2 on, 1 off) VOLUME DRIVER CAPTURE: the saver for a few seconds;
# sets `status` and `windowed` (1 when its window appeared).
run() {
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\QUILLFEN Studio\\Mossvale 3D Screensaver]\n"Music"=dword:%08x\n"MusicVolume"=dword:%08x\n' \
    "$1" "$2" >"$XDG_CONFIG_HOME/mossvale3d/registry.reg"
  SDL_AUDIODRIVER=$3 SDL_DISKAUDIOFILE=$4 "$saver" /t &
  local pid=$!
  windowed=0
  for _ in $(seq 1 100); do
    xdotool search --classname '^QS D3D MOSSVALE3D$' >/dev/null 2>&1 && { windowed=1; break; }
    sleep 0.1
  done
  # With a capture: until it holds three seconds (the scene loads first, and
  # the machine may be busy); without: a few seconds of running.
  if [ "$3" = disk ] && [ "$1" = 2 ]; then
    for _ in $(seq 1 300); do
      [ "$(stat -c %s "$4" 2>/dev/null || echo 0)" -ge $((3 * 44100 * 4)) ] && break
      sleep 0.1
    done
  else
    sleep 4
  fi
  kill -TERM "$pid"
  if ! wait_for_exit "$pid" 10; then
    status=timeout
    kill -KILL "$pid"
  fi
}

run 2 100 disk "$work/loud.raw"
[ "$status" = 0 ] && pass "music at 100: exit 0" || fail "music at 100: exit $status"
loud=$("$level" "$work/loud.raw" 2)
run 2 25 disk "$work/quiet.raw"
quiet=$("$level" "$work/quiet.raw" 2)
if [[ "$loud" =~ ^[0-9]+$ && "$quiet" =~ ^[0-9]+$ ]]; then
  [ "$loud" -gt 300 ] && pass "music plays (level $loud)" || fail "music silent (level $loud)"
  ratio=$((quiet * 100 / (loud > 0 ? loud : 1)))
  [ "$ratio" -ge 23 ] && [ "$ratio" -le 27 ] && pass "volume 25 plays at $ratio % of volume 100" ||
    fail "volume 25 plays at $ratio % of volume 100 ($quiet against $loud)"
else
  fail "no capture of two seconds (loud: $loud, quiet: $quiet)"
fi

run 1 100 disk "$work/off.raw"
[ "$status" = 0 ] && pass "music off: exit 0" || fail "music off: exit $status"
[ -e "$work/off.raw" ] && fail "music off opened the audio device" || pass "music off opens no audio device"

run 2 100 no-such-driver "$work/none.raw"
[ "$windowed" = 1 ] && pass "no audio device: the saver runs" || fail "no audio device: no window"
[ "$status" = 0 ] && pass "no audio device: exit 0" || fail "no audio device: exit $status"

tally
