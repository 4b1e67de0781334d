#!/usr/bin/env bash
# Usage: scripts/soak-sanitize.sh [MINUTES]          (default 5)
# Builds the saver with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer into build-asan (the `mossvale` target only), runs
# `mossvale /s` for MINUTES on a virtual X server of its own (music into a
# file, a device loss forced every minute), ends it with a key press and
# reports whether the run was clean: exit code 0 and not one report from the
# sanitizers, leaks included.
# Leaks inside the OpenGL driver and the libraries under it are suppressed
# (scripts/lsan-driver.supp); everything of ours is checked.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-5}
if ! [[ "$minutes" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [MINUTES]" >&2
  exit 2
fi
build=$root/build-asan
if [ -z "${SOAK_ON_DISPLAY:-}" ]; then
  # The media are those build/ made, when it has them: an instrumented
  # generator would only make the same bytes more slowly.
  media=()
  [ -f "$root/build/resources/media.stamp" ] && media=(-DMOSSVALE_MEDIA_DIR="$root/build/resources/media")
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOSSVALE_SANITIZE=ON -DMOSSVALE_BENCH=OFF \
    "${launcher[@]}" "${media[@]}" >/dev/null || exit 2
  cmake --build "$build" -j2 --target mossvale >"$build/soak-build.log" 2>&1 ||
    { tail -30 "$build/soak-build.log"; exit 2; }
  export SOAK_ON_DISPLAY=1
  exec "$root/tests/own_x_server.sh" 1024x768x24 "$0" "$@"
fi
. "$root/tests/check_common.sh"
. "$root/tests/shell/x_checks.sh"
hang_limit=300  # an instrumented start-up is slow

new_check_home
pid=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Any report fails the run: errors stop the program at once, leaks are listed
# at its end and turn the exit code non-zero.
# SOAK_ASAN_OPTIONS adds options (fast_unwind_on_malloc=0 gives whole stacks
# through libraries built without frame pointers, at a price in speed).
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:exitcode=86:strict_string_checks=1:detect_stack_use_after_return=1${SOAK_ASAN_OPTIONS:+:$SOAK_ASAN_OPTIONS}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan-driver.supp:print_suppressions=1:exitcode=87
# llvmpipe renders on the calling thread: no driver threads for the leak
# checker to stop at the end.
export LP_NUM_THREADS=0

echo "soak-sanitize: instrumented mossvale /s for $minutes min"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/music.raw MOSSVALE_FORCE_DEVICE_LOSS_EVERY=60 \
  "$build/mossvale" /s 2>"$work/err" &
pid=$!
started=$SECONDS
clean=1
if wid=$(wait_for_window "$pid") && wait_for_viewable "$wid"; then
  end=$((SECONDS + minutes * 60))
  while ((SECONDS < end)) && kill -0 "$pid" 2>/dev/null; do sleep 2; done
  if kill -0 "$pid" 2>/dev/null; then
    xdotool key space
    if wait_for_exit "$pid" 120; then
      echo "ended by a key after $(((SECONDS - started) / 60)) min; exit code $status"
    else
      echo "still running 120 s after a key"
      clean=0
      kill -9 "$pid"
    fi
  else
    wait "$pid"
    status=$?
    echo "ended by itself after $((SECONDS - started)) s with exit code $status"
    clean=0
  fi
else
  wait "$pid" 2>/dev/null
  status=$?
  echo "no saver window (exit code $status)"
  clean=0
fi
pid=""
[ "${status:-1}" = 0 ] || clean=0
grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$work/err" && clean=0
echo "device losses forced: $(grep -c 'device loss .* forced' "$work/err")"
echo "music written: $(($(stat -c %s "$work/music.raw" 2>/dev/null || echo 0) / 1048576)) MB"
grep -v 'device loss .* forced' "$work/err" | sed 's/^/  stderr: /'
if [ "$clean" = 1 ]; then
  echo "soak-sanitize: clean ($minutes min)"
else
  echo "soak-sanitize: NOT clean"
fi
[ "$clean" = 1 ]
