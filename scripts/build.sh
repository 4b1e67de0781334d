#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given as $1 with extra cmake args after it).
# Compiles through ccache when it is installed (the three CI configurations and
# repeated runs share its cache).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
start=$SECONDS
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
echo "build.sh: $dir built in $((SECONDS - start)) s"
