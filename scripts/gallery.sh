#!/usr/bin/env bash
# Renders the gallery in docs/gallery from a build in build/ (no display
# needed): each background after 1, 5 and 20 minutes of a run started with
# the default "1/4 into it" web, a time-lapse of a web woven from scratch, a
# close look at the spider and at the ladybird.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=build/mossvale-tool
out=docs/gallery
mkdir -p "$out"
export SDL_VIDEODRIVER=offscreen
snap() { "$tool" snapshot --scene --size 800x600 "$@" 2>/dev/null; }
for b in 1 2 3 4 5; do
  for m in 1 5 20; do
    snap --background "$b" --netting 1 --seed "$b" --seconds $((m * 60)) --out "$out/background${b}_${m}min.png"
  done
done
snap --netting 0 --seed 3 --seconds 1200 --strip 6 --size 400x300 --out "$out/weaving_from_scratch.png"
snap --netting 2 --seed 5 --seconds 300 --follow spider --out "$out/spider_close.png"
snap --netting 1 --seed 4 --seconds 33 --follow ladybird --out "$out/ladybird_close.png"
# Other screen shapes: the view widens or grows taller with the screen.
snap --netting 1 --seed 2 --seconds 300 --size 1280x720 --out "$out/wide_16x9.png"
snap --netting 1 --seed 2 --seconds 300 --size 1280x400 --out "$out/wide_32x10.png"
snap --netting 1 --seed 2 --seconds 300 --size 450x800 --out "$out/portrait_9x16.png"
echo "gallery written to $out"
