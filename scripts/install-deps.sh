#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the saver and the tests need.
# Runs apt-get only when something is missing. Needs root (or sudo).
set -euo pipefail
packages=(
  cmake g++ make pkg-config git
  libsdl2-dev libsdl2-mixer-dev libvorbis-dev libogg-dev
  libjpeg62-turbo-dev libpng-dev libsdl2-image-dev zlib1g-dev libfreetype-dev fonts-dejavu-core
  libx11-dev libxrandr-dev libxss-dev libxext-dev libgl-dev libegl-dev libgl1-mesa-dri libgtk-3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool xfonts-base imagemagick
  xscreensaver-gl
  dpkg-dev lintian desktop-file-utils man-db libxml2-utils
  clang libclang-rt-14-dev
  ccache
)
# --hosts: also what the on-demand host checks (scripts/hosts) need.
if [ "${1:-}" = --hosts ]; then
  packages+=(xsecurelock sway xwayland grim wtype swayidle x11-xserver-utils)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
