#!/usr/bin/env bash
# Usage: scripts/soak-saver.sh [MINUTES]          (default 30)
# Runs the real saver, `mossvale /s`, for MINUTES on a virtual X server of its
# own, with the music playing into a file (SDL's file-writing audio driver)
# and the device lost on purpose every few minutes. Once a minute it prints
# the resident size, the losses so far and the music written; after every
# loss it compares a screenshot with the one taken before it (the picture
# must come back: not black, not garbage). At the end a key press (xdotool)
# must end the saver with exit code 0, and the resident size must not have
# grown after the first minutes.
# Settings by environment variable:
#   SOAK_BUILD        the build folder with `mossvale` (default build)
#   SOAK_LOSS_EVERY   seconds between forced device losses (default 180)
#   SOAK_SCREEN       the virtual screen (default 1024x768x24, small enough
#                     for software OpenGL to keep up)
#   SOAK_SHOTS        a folder to keep the screenshots in (default: none kept)
# Needs Xvfb, xdotool, x11-utils and ImageMagick (scripts/install-deps.sh).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-30}
build=${SOAK_BUILD:-$root/build}
every=${SOAK_LOSS_EVERY:-180}
screen=${SOAK_SCREEN:-1024x768x24}
saver=$build/mossvale
level=$build/tests/sound/audio_level
if ! [[ "$minutes" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [MINUTES]" >&2
  exit 2
fi
if [ ! -x "$saver" ]; then
  echo "soak-saver: no $saver (build it first: cmake --build $build --target mossvale audio_level)" >&2
  exit 2
fi
. "$root/tests/check_common.sh"
run_on_own_x_server SOAK_ON_DISPLAY "$screen" "$0" "$@"
. "$root/tests/shell/x_checks.sh"
hang_limit=120

new_check_home
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
audio=$work/music.raw
pid=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  rm -rf "$work"  # the music capture with it
}
trap cleanup EXIT

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
losses() { grep -c 'device loss .* forced' "$work/err" 2>/dev/null || true; }
# Mean and standard deviation of each channel, 0 ... 255: "mr mg mb sr sg sb".
picture_stats() {
  convert "$1" -format '%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b] %[fx:255*standard_deviation.r] %[fx:255*standard_deviation.g] %[fx:255*standard_deviation.b]' info:
}
shot() { import -window root "$1" 2>/dev/null; }
# Judges the picture after a loss against the one before: each channel's mean
# within 20 levels, its spread within a factor of 1.6, and not black.
# Prints a line; returns non-zero when the picture is not intact.
compare_pictures() {
  local before after diff
  before=$(picture_stats "$1")
  after=$(picture_stats "$2")
  diff=$(compare -metric MAE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/')
  awk -v b="$before" -v a="$after" -v d="$diff" 'BEGIN {
    split(b, x, " "); split(a, y, " ");
    ok = 1; bright = 0;
    for (i = 1; i <= 3; ++i) {
      if (y[i] - x[i] > 20 || x[i] - y[i] > 20) ok = 0;
      if (y[i + 3] > 1.6 * x[i + 3] + 1 || x[i + 3] > 1.6 * y[i + 3] + 1) ok = 0;
      bright += y[i];
    }
    if (bright < 3 * 8) ok = 0;
    printf "means %.0f/%.0f/%.0f -> %.0f/%.0f/%.0f, spread %.0f/%.0f/%.0f -> %.0f/%.0f/%.0f, mean abs. difference %.3f",
           x[1], x[2], x[3], y[1], y[2], y[3], x[4], x[5], x[6], y[4], y[5], y[6], d;
    exit ok ? 0 : 1 }'
}

# After a new loss: the picture a few seconds later against the one before.
# Returns non-zero when there was no new loss.
seen_losses=0
intact=0
check_new_loss() {
  local n
  n=$(losses)
  ((n > seen_losses)) || return 1
  seen_losses=$n
  sleep 3  # reset, and a few frames drawn since
  shot "$work/after.png"
  if result=$(compare_pictures "$work/before.png" "$work/after.png"); then
    intact=$((intact + 1))
    echo "  loss $n: picture intact ($result)"
  else
    fail "loss $n: picture not intact ($result)"
  fi
  if [ -n "${SOAK_SHOTS:-}" ]; then
    cp "$work/before.png" "$SOAK_SHOTS/loss$n-before.png"
    cp "$work/after.png" "$SOAK_SHOTS/loss$n-after.png"
  fi
  cp "$work/after.png" "$work/before.png"
}

echo "soak-saver: mossvale /s for $minutes min on $screen, a device loss every $every s, music to a file"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$audio MOSSVALE_FORCE_DEVICE_LOSS_EVERY=$every \
  "$saver" /s 2>"$work/err" &
pid=$!
if ! wid=$(wait_for_window "$pid") || ! wait_for_viewable "$wid"; then
  fail "no saver window"
  sed 's/^/    /' "$work/err"
  exit 1
fi
# The music starts once the scene is loaded.
end=$((SECONDS + hang_limit))
while [ ! -s "$audio" ] && ((SECONDS < end)) && kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
[ -s "$audio" ] && pass "the scene loaded and the music plays" || fail "no music after $hang_limit s"
sleep 5
start=$SECONDS
shot "$work/before.png"
rss_first=""
rss_last=0
printf '%6s %10s %7s %10s %7s\n' minute "RSS (kB)" losses "music MB" level
for ((minute = 1; minute <= minutes; ++minute)); do
  while ((SECONDS - start < minute * 60)); do
    sleep 1
    kill -0 "$pid" 2>/dev/null || break 2
    if ! check_new_loss && (((SECONDS - start) % 10 == 0)); then
      shot "$work/before.png"  # the latest picture before the next loss
    fi
  done
  rss=$(rss_kb "$pid")
  [ -z "$rss_first" ] && ((minute >= 2)) && rss_first=$rss
  rss_last=$rss
  bytes=$(stat -c %s "$audio" 2>/dev/null || echo 0)
  sound="-"
  if [ -x "$level" ]; then
    tail -c $((2 * 44100 * 4)) "$audio" >"$work/tail.raw"
    sound=$("$level" "$work/tail.raw" 1 2>/dev/null || echo "-")
  fi
  printf '%6d %10d %7d %10.1f %7s\n' "$minute" "$rss" "$(losses)" "$(awk -v b="$bytes" 'BEGIN {print b / 1048576}')" "$sound"
done

if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"
  fail "the saver ended by itself after $(((SECONDS - start) / 60)) min (exit code $?)"
  sed 's/^/    /' "$work/err"
  pid=""
  exit 1
fi
check_new_loss  # one in the last seconds
expected=$((minutes * 60 / every))
((seen_losses >= expected)) && pass "$seen_losses device losses forced, $intact with the picture intact" ||
  fail "only $seen_losses device losses (expected $expected)"

# Memory: no growth after the first minute (a margin for the allocator's
# rounding and the driver's caches: 2 % or 4 MB, whichever is more).
if [ -n "$rss_first" ]; then
  growth=$((rss_last - rss_first))
  margin=$((rss_first / 50 > 4096 ? rss_first / 50 : 4096))
  ((growth <= margin)) && pass "resident size from minute 2 to $minutes: $rss_first -> $rss_last kB" ||
    fail "resident size grew by $growth kB from minute 2 to $minutes ($rss_first -> $rss_last kB)"
fi

xdotool key space
if wait_for_exit "$pid" 30; then
  [ "$status" = 0 ] && pass "a key ends the saver with exit code 0" || fail "exit code $status after a key"
else
  fail "the saver still runs 30 s after a key"
fi
pid=""
grep -v 'device loss .* forced' "$work/err" | sed 's/^/  stderr: /'
tally
