# Shared by the host checks (sourced): pass/fail tally, descendants of a
# process, waiting, and how much of a picture is more than black.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
tally() {
  echo "$failures failure(s)"
  [ "$failures" = 0 ]
}

# The process ids below process $1 (children, grandchildren, ...).
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}

# Those of the descendants of $1 that run the program $2 (its full path).
descendants_running() {
  local pid
  for pid in $(descendants "$1"); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$2" ] && echo "$pid"
  done
  true
}

# True while process $1 runs (a zombie waiting for its parent counts as ended).
alive() {
  local state
  state=$(sed 's/^[0-9]* (.*) \(.\).*/\1/' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# Milliseconds since the epoch.
now_ms() { date +%s%3N; }

# The share of pixels of picture $1 brighter than near-black, in percent.
lit_percent() {
  convert "$1" -colorspace Gray -threshold 6% -format '%[fx:int(100*mean+0.5)]' info:
}

# Ends the check when one of the tools named is missing.
need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (apt-get install it; see scripts/install-deps.sh --hosts)"; exit 2; }
  done
}

# Waits up to $2 s for process $1 (a child of this shell) to end; prints how
# long it took (ms), or "still running" and fails.
ended_within() {
  local t0 i
  t0=$(now_ms)
  for ((i = 0; i < $2 * 100; ++i)); do
    kill -0 "$1" 2>/dev/null || { wait "$1" 2>/dev/null; echo "$(($(now_ms) - t0))"; return 0; }
    sleep 0.01
  done
  echo "still running"
  return 1
}

# start_headless_sway WORK WxH...: sway in its headless mode with Xwayland and
# one output per size given, side by side from x = 0, tops aligned, black
# backgrounds; its files under WORK. Sets sway_pid, xdisplay, WAYLAND_DISPLAY,
# SWAYSOCK and XDG_RUNTIME_DIR; fails when sway does not come up.
start_headless_sway() {
  local work=$1 x=0 i=1 size
  shift
  export XDG_RUNTIME_DIR=$work/run
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  {
    echo "xwayland enable"
    for size in "$@"; do
      echo "output HEADLESS-$i resolution $size position $x 0"
      x=$((x + ${size%x*}))
      i=$((i + 1))
    done
    echo "output * bg #000000 solid_color"
    echo "default_border none"
    echo "exec sh -c 'echo \"\$DISPLAY\" > $work/x-display'"
  } >"$work/sway.conf"
  unset DISPLAY WAYLAND_DISPLAY
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=$# \
    sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
  sway_pid=$!
  for _ in $(seq 100); do [ -s "$work/x-display" ] && break; sleep 0.1; done
  xdisplay=$(cat "$work/x-display" 2>/dev/null)
  WAYLAND_DISPLAY=$(ls "$XDG_RUNTIME_DIR" | grep -m1 '^wayland-[0-9]*$')
  SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.* 2>/dev/null | head -1)
  export WAYLAND_DISPLAY SWAYSOCK
  [ -n "$WAYLAND_DISPLAY" ] && [ -n "$xdisplay" ]
}

# Ends the sway started by start_headless_sway.
stop_headless_sway() {
  swaymsg -q exit 2>/dev/null
  ended_within "$sway_pid" 10 >/dev/null || kill "$sway_pid"
}

# lit_in PICTURE WxH+X+Y: the share of the region brighter than near-black, in percent.
lit_in() {
  convert "$1" -crop "$2" +repage -colorspace Gray -threshold 6% -format '%[fx:int(100*mean+0.5)]' info:
}
