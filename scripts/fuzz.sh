#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each one in turn for
# FUZZ_SECONDS (default 30), starting from its seed corpus in fuzz/corpus/.
# Ends with one line per target: executions, corpus size at the start and at
# the end, and peak memory. Any crash, leak or sanitizer report fails the run.
#   FUZZ_SECONDS=600 scripts/fuzz.sh              # ten minutes per target
#   FUZZ_SECONDS=600 scripts/fuzz.sh fuzz_xfile   # only the named targets
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOSSVALE_FUZZ=ON \
  -DMOSSVALE_TESTS=OFF -DMOSSVALE_BENCH=OFF >/dev/null
mapfile -t fuzzers < <(grep -v '^$' build-fuzz/fuzzers.txt || true)
if (($# > 0)); then fuzzers=("$@"); fi
if ((${#fuzzers[@]} == 0)); then echo "no fuzz targets"; exit 0; fi
cmake --build build-fuzz -j"$(nproc)" --target "${fuzzers[@]}"
results=()
for name in "${fuzzers[@]}"; do
  f=$(find build-fuzz/fuzz -type f -name "$name" -perm -u+x | head -n 1)
  corpus="fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  log=$(mktemp)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  seeds=$(find "$work" -type f | wc -l)
  echo "== $name for ${seconds}s"
  rc=0
  "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 "$work" >"$log" 2>&1 || rc=$?
  tail -n 15 "$log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -n 1)
  files=$(find "$work" -type f | wc -l)
  results+=("$(printf '%-24s %10s s %12s execs  corpus %4s -> %5s  peak %5s MB  %s' "$name" "$seconds" \
    "${execs:-?}" "$seeds" "$files" "${peak:-?}" "$([ $rc -eq 0 ] && echo clean || echo "FAILED ($rc)")")")
  rm -rf "$work" "$log"
  [ "$rc" -eq 0 ] || { printf '%s\n' "${results[@]}"; exit "$rc"; }
done
echo
echo "== fuzz summary"
printf '%s\n' "${results[@]}"
