#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DMOSSVALE_FUZZ=ON -DMOSSVALE_TESTS=OFF -DMOSSVALE_BENCH=OFF
shopt -s nullglob
found=0
for f in build-fuzz/fuzz/*/fuzz_*; do
  [ -x "$f" ] || continue
  found=1
  name=$(basename "$f")
  corpus="fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  echo "== $name for ${seconds}s"
  "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 "$work"
  rm -rf "$work"
done
[ "$found" = 1 ] || echo "no fuzz targets built"
