# Shared by the check scripts (sourced): the tally of passes and failures, a
# picture of the screen on request, a fresh settings home, and the move onto
# an X server of the check's own.
check_common_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# Prints the count; succeeds only when nothing failed.
tally() {
  echo "$failures failure(s)"
  [ "$failures" = 0 ]
}

# Keeps a picture of the screen as $SCREENSHOT_DIR/NAME.png when
# SCREENSHOT_DIR is set.
shot() {
  [ -n "${SCREENSHOT_DIR:-}" ] && command -v import >/dev/null && import -window root "$SCREENSHOT_DIR/$1.png"
  true
}

# Waits up to $2 seconds for process $1 to end; sets `status` to its exit code.
wait_for_exit() {
  local pid=$1 limit=$2 i
  for ((i = 0; i < limit * 20; ++i)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      status=$?
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# A fresh folder for the check in `work` with an empty settings home in it.
new_check_home() {
  work=$(mktemp -d)
  export XDG_CONFIG_HOME=$work/config
  mkdir -p "$XDG_CONFIG_HOME"
}

# run_on_own_x_server GUARD GEOMETRY "$0" "$@": starts the check again on an
# X server of its own (see own_x_server.sh) unless the variable GUARD is set,
# which the new run has. XVFB_OPTIONS passes extra server options.
run_on_own_x_server() {
  local guard=$1 geometry=$2
  shift 2
  [ -n "${!guard:-}" ] && return 0
  export "$guard=1"
  exec "$check_common_dir/own_x_server.sh" "$geometry" "$@"
}
