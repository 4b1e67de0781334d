#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each for a short while.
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
if ((${#fuzzers[@]} == 0)); then echo "no fuzz targets"; exit 0; fi
cmake --build build-fuzz -j"$(nproc)" --target "${fuzzers[@]}"
for name in "${fuzzers[@]}"; do
  f=$(find build-fuzz/fuzz -type f -name "$name" -perm -u+x | head -n 1)
  corpus="fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  echo "== $name for ${seconds}s"
  "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 "$work" 2>&1 | tail -n 15
  rm -rf "$work"
done
