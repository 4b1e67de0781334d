# Shared by the window checks (sourced): waits on what the X server and the
# saver's process report, never on a fixed delay. The limits only catch a
# hang; they are long so that a busy machine cannot trip them.
saver_class='^QS D3D MOSSVALE3D$'
hang_limit=${SAVER_CHECK_HANG_LIMIT:-60}

window_count() { xdotool search --classname "$saver_class" 2>/dev/null | wc -l; }

# Waits for a window of our class; prints its id. Gives up at once when
# process $1 ends without one.
wait_for_window() {
  local pid=$1 end=$((SECONDS + hang_limit)) id
  while ((SECONDS < end)); do
    id=$(xdotool search --classname "$saver_class" 2>/dev/null | head -1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# Waits until window $1 is mapped and viewable, so that input sent to the
# screen reaches it.
wait_for_viewable() {
  local end=$((SECONDS + hang_limit))
  while ((SECONDS < end)); do
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
    sleep 0.05
  done
  return 1
}

# Waits until the X server lists none of our windows: a saver that has
# ended may still have its window on the server for a moment, and a new
# start would take it for a running instance.
wait_for_no_window() {
  local end=$((SECONDS + hang_limit))
  while ((SECONDS < end)); do
    [ "$(window_count)" = 0 ] && return 0
    sleep 0.05
  done
  return 1
}

# Waits for the saver's "Error!" box while process $1 runs; prints its id.
wait_for_error_box() {
  local pid=$1 end=$((SECONDS + hang_limit)) box
  while kill -0 "$pid" 2>/dev/null && ((SECONDS < end)); do
    box=$(xwininfo -root -tree 2>/dev/null | grep '"Error!"' | awk '{print $1}' | head -1)
    if [ -n "$box" ]; then
      echo "$box"
      return 0
    fi
    sleep 0.05
  done
  return 1
}
