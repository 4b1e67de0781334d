#!/usr/bin/env bash
# Builds the Debian package from the build folder and inspects it: the files
# (all under /usr, no build folder, the same files `cmake --install` puts),
# the run-time dependencies found from the linked libraries, lintian with no
# errors, and that apt can install it here.
# Usage: package_check.sh BUILD_DIR
set -u
export LC_ALL=C.UTF-8
build=$1
. "$(dirname "$0")/../check_common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! (cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1); then
  fail "cpack -G DEB"; cat "$work/cpack.log"; echo "$failures failure(s)"; exit 1
fi
deb=$(ls "$work"/out/mossvale_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] && pass "package $(basename "$deb")" || { fail "no package"; ls -R "$work/out"; exit 1; }

# --- contents ----------------------------------------------------------------------
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/paths"
grep -v -e '^/usr/' -e '^/$' "$work/paths" && fail "paths outside /usr" || pass "everything under /usr"
build_abs=$(cd "$build" && pwd)
grep -E -e "$build_abs" -e '_CPack_Packages' -e 'CMakeFiles' -e '/build' -e '/tests?/' "$work/paths" &&
  fail "build folders in the package" || pass "no build folder in the package"
for path in /usr/libexec/xscreensaver/mossvale /usr/bin/mossvale /usr/bin/mossvale-tool \
    /usr/share/xscreensaver/config/mossvale.xml /usr/share/applications/mossvale.desktop \
    /usr/share/man/man6/mossvale.6.gz /usr/share/icons/hicolor/256x256/apps/mossvale.png \
    /usr/share/doc/mossvale/copyright /usr/share/doc/mossvale/changelog.gz; do
  grep -qx -- "$path" "$work/paths" || fail "missing $path"
done
dpkg-deb -c "$deb" >"$work/listing"
grep 'usr/bin/mossvale -> \.\./libexec/xscreensaver/mossvale' "$work/listing" >/dev/null &&
  pass "usr/bin/mossvale links to the module" || fail "usr/bin/mossvale is not the relative link"
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print}' "$work/listing" | grep . && fail "directories not 0755" ||
  pass "directories are 0755"

# --- dependencies ---------------------------------------------------------------------
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# (libgl1 and libegl1: SDL loads the OpenGL libraries at run time.)
for lib in libc6 libstdc++6 libsdl2-2.0-0 libsdl2-mixer-2.0-0 libgtk-3-0 libx11-6 libjpeg62-turbo libgl1 libegl1; do
  [[ ", $depends," == *", $lib "* || ", $depends," == *", $lib,"* ]] && pass "depends on $lib" || fail "no dependency on $lib"
done
# Every shared library the programs need comes from a package named there
# (the libraries as the loader finds them on this machine).
dpkg-deb -x "$deb" "$work/root"
for program in "$work/root/usr/libexec/xscreensaver/mossvale" "$work/root/usr/bin/mossvale-tool"; do
  needed=$(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
  ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// {print $1, $3}' | while read -r soname path; do
    grep -qx -- "$soname" <<<"$needed" || continue
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null)
    owner=$(head -1 <<<"$owner" | cut -d: -f1)
    [ -n "$owner" ] || { echo "FAIL: no package holds $path"; continue; }
    [[ ", $depends," == *", $owner "* || ", $depends," == *", $owner,"* ]] || echo "FAIL: $soname ($owner) not in Depends"
  done
done >"$work/libs"
if grep -q FAIL "$work/libs"; then cat "$work/libs"; fail "a linked library's package is missing from Depends"; else
  pass "every linked library's package is a dependency"; fi
# Stripped programs.
file_out=$(readelf -S "$work/root/usr/libexec/xscreensaver/mossvale" | grep -c '\.debug_' || true)
[ "$file_out" = 0 ] && pass "the program is stripped" || fail "debug sections in the program"

# --- lintian and apt ----------------------------------------------------------------------
lintian --no-tag-display-limit "$deb" >"$work/lintian" 2>&1
grep '^E:' "$work/lintian" && fail "lintian errors" || pass "lintian reports no error"
grep -E '^[WI]:' "$work/lintian" | sed 's/^/  lintian: /'
if apt-get install -s "$deb" >"$work/apt" 2>&1; then
  pass "apt can install the package"
else
  fail "apt-get install -s: $(tail -5 "$work/apt")"
fi

tally
