#!/usr/bin/env bash
# Usage: scripts/rays-over-live.sh [SECONDS] [WxH] [PARTS]
#        (default 145.3, 1920x1080, leaves,spider,ladybird)
# Whether the moving parts drawn over the kept still frame get the rays'
# light as in a frame drawn in full: snapshots at one scene time drawn in
# full (--settle 1) and laid back from the kept frame (--settle 3), and the
# mean difference per channel over the pixels of the leaves, the spider and
# the ladybird, or the PARTS given (each part's pixels: where the kept-frame
# snapshot changes when the part is left out, snapshot --hide). Fails when a
# part differs by more than RAYS_LIMIT levels (default 2) on average, or is
# not in the picture at that time.
# Settings by environment variable:
#   RAYS_BUILD   the build folder with `mossvale-tool` (default build)
#   RAYS_OUT     a folder to keep the pictures in (default: a temporary one)
#   RAYS_LIMIT   the largest mean difference per channel allowed (2)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-145.3}
size=${2:-1920x1080}
parts=${3:-leaves,spider,ladybird}
tool=${RAYS_BUILD:-$root/build}/mossvale-tool
limit=${RAYS_LIMIT:-2}
if [ ! -x "$tool" ]; then
  echo "$0: no $tool (build the mossvale-tool target)" >&2
  exit 2
fi
out=${RAYS_OUT:-}
if [ -z "$out" ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out"
snap() {  # NAME SETTLE [snapshot options]
  local name=$1 settle=$2
  shift 2
  "$tool" snapshot --scene --size "$size" --seconds "$seconds" --settle "$settle" --out "$out/$name.png" "$@" \
    2>/dev/null || { echo "$0: snapshot $name failed" >&2; exit 1; }
}
snap full 1
snap kept 3
status=0
for part in ${parts//,/ }; do
  snap "kept-no-$part" 3 --hide "$part"
  printf '%-9s ' "$part"
  "$tool" compare "$out/full.png" "$out/kept.png" --limit "$limit" --where "$out/kept.png" "$out/kept-no-$part.png" ||
    status=1
done
exit $status
