#!/usr/bin/env bash
# Removes what `cmake --install BUILD_DIR` put in place: every file and link
# listed in BUILD_DIR/install_manifest.txt (written by the last install from
# that build folder), then the folders that this leaves empty, up to the
# folder all the listed files share (the prefix, which stays). Folders that a
# Debian package owns are kept even when empty. The manifest holds the paths
# without DESTDIR: an install below DESTDIR is removed with the same DESTDIR.
# Usage: [DESTDIR=...] scripts/uninstall.sh [BUILD_DIR]   (default: build; run
# with sudo when the install needed it). Also: cmake --build BUILD_DIR --target uninstall
set -euo pipefail
build=${1:-$(dirname "$0")/../build}
manifest=$build/install_manifest.txt
if [ ! -f "$manifest" ]; then
  echo "uninstall: no $manifest: nothing was installed from this build folder" >&2
  exit 1
fi
mapfile -t files < <(grep -v '^[[:space:]]*$' "$manifest" | sed "s|^|${DESTDIR:-}|")
if [ "${#files[@]}" = 0 ]; then
  echo "uninstall: $manifest lists no files" >&2
  exit 0
fi

# The folder every listed file lies in.
root=$(dirname "${files[0]}")
for f in "${files[@]}"; do
  while [ "$root" != / ] && [[ "$f" != "$root"/* ]]; do root=$(dirname "$root"); done
done

declare -A folders=()
for f in "${files[@]}"; do
  if [ -e "$f" ] || [ -L "$f" ]; then
    rm -f -- "$f"
    echo "removed $f"
  fi
  d=$(dirname "$f")
  while [ "$d" != "$root" ] && [[ "$d" == "$root"/* ]]; do
    folders[$d]=1
    d=$(dirname "$d")
  done
done

owned_by_a_package() {
  command -v dpkg-query >/dev/null 2>&1 && dpkg-query -S "$1" >/dev/null 2>&1
}
# Deepest first, so that a parent is looked at after its children.
while IFS= read -r d; do
  [ -d "$d" ] && [ -z "$(ls -A "$d")" ] || continue
  owned_by_a_package "$d" && continue
  rmdir -- "$d" && echo "removed $d/"
done < <(printf '%s\n' "${!folders[@]}" | awk '{print length, $0}' | sort -rn | cut -d' ' -f2-)
