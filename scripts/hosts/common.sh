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
