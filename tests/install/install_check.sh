#!/usr/bin/env bash
# Installs the build into temporary DESTDIRs (prefix /usr, and /opt/mossvale
# to show the prefix is free) and checks every installed file: nothing
# missing, nothing more; the module description parses and names the
# program; the menu entry passes desktop-file-validate; the manual page
# renders without warnings; the icons are PNGs of the sizes their folders
# name; the command on the path leads to the module. Then scripts/uninstall.sh
# takes each install back: no file, link or folder of it is left.
# Usage: install_check.sh BUILD_DIR
set -u
export LC_ALL=C.UTF-8
build=$1
. "$(dirname "$0")/../check_common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expected_files() {
  local p=$1
  cat <<LIST
$p/bin/mossvale
$p/bin/mossvale-tool
$p/libexec/xscreensaver/mossvale
$p/share/applications/mossvale.desktop
$p/share/doc/mossvale/changelog.gz
$p/share/doc/mossvale/copyright
$p/share/man/man1/mossvale-tool.1.gz
$p/share/man/man6/mossvale.6.gz
$p/share/xscreensaver/config/mossvale.xml
LIST
  for n in 16 22 24 32 48 64 128 256; do echo "$p/share/icons/hicolor/${n}x${n}/apps/mossvale.png"; done
}

# PNG width and height from the IHDR chunk.
png_size() {
  local sig
  sig=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
  [ "$sig" = 89504e470d0a1a0a ] || { echo "not-png"; return; }
  local b
  b=($(od -An -tu1 -j16 -N8 "$1"))
  echo "$(( (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3] ))x$(( (b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7] ))"
}

check_tree() {
  local destdir=$1 prefix=$2
  local root=$destdir$prefix
  # Every file, and links as links.
  (cd "$destdir" && find . \( -type f -o -type l \) | sed 's|^\.||' | sort) >"$work/found"
  expected_files "$prefix" | sort >"$work/expected"
  if diff -u "$work/expected" "$work/found" >"$work/diff"; then
    pass "$prefix: exactly the expected files"
  else
    fail "$prefix: installed files differ"; cat "$work/diff"
  fi

  # The module and the commands.
  [ -x "$root/libexec/xscreensaver/mossvale" ] && pass "$prefix: the module is executable" || fail "$prefix: module"
  [ -x "$root/bin/mossvale-tool" ] && pass "$prefix: mossvale-tool is executable" || fail "$prefix: mossvale-tool"
  if [ -L "$root/bin/mossvale" ] && [ "$(readlink "$root/bin/mossvale")" = ../libexec/xscreensaver/mossvale ] &&
     [ "$root/bin/mossvale" -ef "$root/libexec/xscreensaver/mossvale" ]; then
    pass "$prefix: bin/mossvale leads to the module (relative link)"
  else
    fail "$prefix: bin/mossvale is $(ls -l "$root/bin/mossvale" 2>&1)"
  fi
  # No path into the build folder in the programs' run-time search path.
  if readelf -d "$root/libexec/xscreensaver/mossvale" "$root/bin/mossvale-tool" | grep -qE 'RPATH|RUNPATH'; then
    fail "$prefix: a program keeps a run-time search path"
  else
    pass "$prefix: no run-time search path in the programs"
  fi

  # XScreenSaver's description.
  local xml=$root/share/xscreensaver/config/mossvale.xml
  if xmllint --noout "$xml" 2>"$work/xml.err"; then
    pass "$prefix: the module description is well-formed XML"
  else
    fail "$prefix: XML: $(cat "$work/xml.err")"
  fi
  local name label arg
  name=$(xmllint --xpath 'string(/screensaver/@name)' "$xml" 2>/dev/null)
  label=$(xmllint --xpath 'string(/screensaver/@_label)' "$xml" 2>/dev/null)
  arg=$(xmllint --xpath 'string(/screensaver/command/@arg)' "$xml" 2>/dev/null)
  [ "$name" = mossvale ] && [ -x "$root/libexec/xscreensaver/$name" ] &&
    pass "$prefix: the description names the module '$name'" || fail "$prefix: XML names '$name'"
  [ -n "$label" ] && pass "$prefix: label '$label'" || fail "$prefix: no label"
  [ "$(xmllint --xpath 'string(/screensaver/@gl)' "$xml" 2>/dev/null)" = yes ] &&
    pass "$prefix: marked as an OpenGL module (gl=\"yes\")" || fail "$prefix: no gl=\"yes\""
  [ "$arg" = --root ] && pass "$prefix: the module is run with $arg" || fail "$prefix: command arg '$arg'"
  [ -n "$(xmllint --xpath 'string(/screensaver/_description)' "$xml" 2>/dev/null | tr -d ' \n')" ] &&
    pass "$prefix: the description has a text" || fail "$prefix: no description text"

  # The menu entry.
  local desktop=$root/share/applications/mossvale.desktop
  if desktop-file-validate "$desktop" >"$work/desktop.out" 2>&1 && [ ! -s "$work/desktop.out" ]; then
    pass "$prefix: desktop-file-validate accepts the menu entry"
  else
    fail "$prefix: desktop-file-validate: $(cat "$work/desktop.out")"
  fi
  local exec_program icon
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -e "$root/bin/$exec_program" ] && pass "$prefix: the entry runs bin/$exec_program" || fail "$prefix: Exec=$exec_program"
  [ -e "$root/share/icons/hicolor/48x48/apps/$icon.png" ] && pass "$prefix: the entry's icon exists" ||
    fail "$prefix: Icon=$icon"

  # The manual pages.
  for page in "$root/share/man/man1/mossvale-tool.1.gz" "$root/share/man/man6/mossvale.6.gz"; do
    if MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$work/man.txt" 2>"$work/man.err" && [ ! -s "$work/man.err" ]; then
      pass "$prefix: $(basename "$page") renders without warnings"
    else
      fail "$prefix: man $(basename "$page"): $(cat "$work/man.err")"
    fi
  done
  for word in XSCREENSAVER_WINDOW XDG_CONFIG_HOME "EXIT STATUS" registry.reg /c /s /t /p /a --root -root; do
    grep -qF -- "$word" "$work/man.txt" || fail "$prefix: the manual page does not mention $word"
  done

  # The icons.
  local bad=0
  for icon_file in "$root"/share/icons/hicolor/*/apps/mossvale.png; do
    local folder size
    folder=$(basename "$(dirname "$(dirname "$icon_file")")")
    size=$(png_size "$icon_file")
    [ "$size" = "$folder" ] || { fail "$prefix: $icon_file is $size"; bad=1; }
  done
  [ "$bad" = 0 ] && pass "$prefix: every icon is a PNG of its folder's size"
}

for prefix in /usr /opt/mossvale; do
  destdir=$work/root${prefix//\//_}
  if DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    pass "install into DESTDIR with prefix $prefix"
    check_tree "$destdir" "$prefix"
    if DESTDIR=$destdir "$(dirname "$0")/../../scripts/uninstall.sh" "$build" >"$work/uninstall.log" 2>&1; then
      left=$(cd "$destdir" && find . -mindepth 1 | sed 's|^\.||' | grep -vxF -e "$prefix" -e "$(dirname "$prefix")")
      [ -z "$left" ] && pass "$prefix: uninstall.sh leaves nothing" || fail "$prefix: left after uninstall.sh: $left"
    else
      fail "$prefix: uninstall.sh"; cat "$work/uninstall.log"
    fi
  else
    fail "cmake --install with prefix $prefix"; cat "$work/install.log"
  fi
done

tally
