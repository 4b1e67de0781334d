#!/usr/bin/env bash
# Installs what is missing, builds, and runs the saver in its test window.
# Meant for `sudo scripts/run.sh` from a desktop session: packages and build
# run as root, the saver runs as the user who called sudo, on that user's
# display. Without any display it draws the scene into mossvale-snapshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build

run_as=()
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  # The build folder belongs to the user, not to root.
  chown -R "$SUDO_USER": build 2>/dev/null || true
  user_home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
  user_id=$(id -u "$SUDO_USER")
  # sudo drops DISPLAY and XAUTHORITY: find the user's X display and cookie.
  if [ -z "${DISPLAY:-}" ]; then
    for socket in /tmp/.X11-unix/X*; do
      [ -S "$socket" ] || continue
      [ "$(stat -c %u "$socket")" = "$user_id" ] || [ "$(stat -c %u "$socket")" = 0 ] || continue
      DISPLAY=":${socket#/tmp/.X11-unix/X}"
      break
    done
  fi
  if [ -z "${XAUTHORITY:-}" ]; then
    for cookie in "$user_home/.Xauthority" /run/user/"$user_id"/gdm/Xauthority \
                  /run/user/"$user_id"/.mutter-Xwaylandauth.*; do
      if [ -f "$cookie" ]; then XAUTHORITY=$cookie; break; fi
    done
  fi
  run_as=(runuser -u "$SUDO_USER" -- env HOME="$user_home" XDG_RUNTIME_DIR=/run/user/"$user_id")
fi

if [ -z "${DISPLAY:-}" ]; then
  # No display (a server, a container): show the scene as a picture instead,
  # drawn off-screen after 30 seconds of simulated time.
  picture="$PWD/mossvale-snapshot.png"
  SDL_VIDEODRIVER=offscreen "${run_as[@]}" build/mossvale-tool snapshot --scene --seconds 30 \
    --size 1024x768 --netting 1 --out "$picture"
  echo "run.sh: no X display here, so the saver was drawn off-screen after 30 s of its time:"
  echo "        $picture"
  exit 0
fi
exec "${run_as[@]}" env DISPLAY="$DISPLAY" ${XAUTHORITY:+XAUTHORITY="$XAUTHORITY"} build/mossvale /t
