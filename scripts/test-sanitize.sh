#!/usr/bin/env bash
# The tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
# The media are those build/ made (scripts/test.sh runs first): an instrumented
# generator is still run by the generator's own tests, but not once more just
# to make the media embedded here.
media=()
if [ -f build/resources/media.stamp ]; then media=(-DMOSSVALE_MEDIA_DIR="$PWD/build/resources/media"); fi
scripts/build.sh build-asan -DMOSSVALE_SANITIZE=ON -DMOSSVALE_BENCH=OFF "${media[@]}"
# llvmpipe renders on the calling thread: no driver threads for the leak
# checker to stop at exit.
export LP_NUM_THREADS=0
# An instrumented saver ends more slowly than the 2 s the robustness check allows the real one.
export ROBUSTNESS_END_LIMIT=6
# ... and answers a signal more slowly than the 500 ms the signal check allows it.
export SIGNALS_END_LIMIT_MS=1000 SIGNALS_FIRST_MOMENT=0.3
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# GL drivers leak by design; leak checks stay on for everything else.
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build-asan --output-on-failure -j2
fi
exec ctest --test-dir build-asan --output-on-failure -j2
