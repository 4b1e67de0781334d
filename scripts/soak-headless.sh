#!/usr/bin/env bash
# The long headless run: the whole scene (web woven from scratch, drops,
# insects, leaves) stepped at 1/60 s for HOURS of simulated time per seed,
# with the recording device and no OpenGL, seeds in parallel up to the number
# of cores, at low priority.
#
#   scripts/soak-headless.sh [HOURS] [SEEDS...]   (defaults: 24 hours, seeds 1 2 3)
#   scripts/soak-headless.sh --summary FOLDER     (the checks on the reports so far)
#
# Each seed leaves in the output folder its report (seed-N.txt: a status line
# every SOAK_EVERY simulated seconds), its chart (seed-N.png, redrawn every
# minute while it runs), its messages (seed-N.log) and, once it has ended,
# its exit status (seed-N.exit). At the end the script prints the checks,
# PASS or FAIL each, and the resident size hour by hour:
#   finite   every position finite at every step
#   memory   the largest resident size after the warm-up (the first hour, or
#            a sixth of a shorter run) within 2 % + 1 MB of the size then
#   web      radii and spiral finished and unchanged in the last eighth of
#            the run, the spider only idling then (waits, turns, walks)
#   drops    returns and catches still rising in the last eighth of the run
#   insects  insects still arriving and leaving then
#   sightings  no insect appeared or vanished in the picture, none touched
#            the spider or another insect in it (0/0/0 each)
# The summary works on unfinished reports too, so a long run can be looked
# at while it goes on (WAIT: too early to tell).
#
# Environment: MOSSVALE_TOOL (build/mossvale-tool), SOAK_DIR (the output
# folder; by default a new build/soak-headless-DATE-TIME), SOAK_EVERY (600),
# SOAK_JOBS (the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

summary() {
  local dir=$1 failed=0 pending=0 report status
  shopt -s nullglob
  local reports=("$dir"/seed-*.txt)
  if ((${#reports[@]} == 0)); then
    echo "soak-headless: no reports in $dir" >&2
    return 2
  fi
  echo "== headless soak: $dir"
  for report in "${reports[@]}"; do
    local base=${report%.txt} seed exit_status="running"
    seed=${base##*/seed-}
    [[ -f $base.exit ]] && exit_status="exit $(cat "$base.exit")"
    awk -v seed="$seed" -v status="$exit_status" -v planned="$(cat "$dir/seconds" 2>/dev/null || echo 0)" '
      NR == 1 { for (i = 1; i <= NF; ++i) col[$i] = i; next }
      $1 ~ /^[0-9.]+$/ {
        n++
        for (name in col) v[n, name] = $col[name]
      }
      function at(row, name) { return v[row, name] }
      # The last row at or before a time.
      function row_at(t,   r) { for (r = n; r > 1 && at(r, "time") > t; --r); return r }
      function verdict(ok) { if (!ok) bad = 1; return ok ? "PASS" : "FAIL" }
      # Too early to tell (a run still going): neither pass nor fail.
      function judged(ready, ok) { if (ready) return verdict(ok); waiting = 1; return "WAIT" }
      END {
        if (n < 2) { printf "seed %s: too few status lines yet (%d)\n", seed, n; exit status == "running" ? 3 : 1 }
        last = at(n, "time")
        printf "seed %s: %.2f h of %.2f h simulated, %d status lines, %s\n", seed, last / 3600, planned / 3600, n, status
        if (status == "running") waiting = 1
        else if (status != "exit 0") bad = 1
        # The last eighth of the run, and at least three status lines.
        w = row_at(last - last / 8)
        if (w > n - 3) w = n - 3
        if (w < 1) w = 1

        finite = 1
        for (r = 1; r <= n; ++r) if (at(r, "finite") != "yes") { finite = 0; break }
        printf "  %s finite    every position finite%s\n", verdict(finite), finite ? "" : sprintf(" (not from %.0f s on)", at(r, "time"))

        warm = (planned >= 7200 || last >= 7200) ? 3600 : (planned > 0 ? planned : last) / 6
        b = row_at(warm); base_rss = at(b, "rss_mb"); top = base_rss
        for (r = b + 1; r <= n; ++r) if (at(r, "rss_mb") + 0 > top + 0) top = at(r, "rss_mb")
        margin = base_rss * 0.02 + 1
        printf "  %s memory    resident %.1f MB at %.2f h, at most %.1f MB after (allowed %.1f)\n", \
          judged(b < n, top <= base_rss + margin), base_rss, at(b, "time") / 3600, top, base_rss + margin

        # Finished: both phases over, and in the last eighth no thread added
        # and only the idle tasks on top (the wait, turn and walk of the
        # spider wandering over its web).
        woven = at(n, "radii_done") != "-" && at(n, "spiral_done") != "-" && at(n, "spiral_done") <= at(w, "time") && \
                at(n, "radii") == at(w, "radii") && at(n, "spiral") == at(w, "spiral")
        idle = 1
        for (r = w; r <= n; ++r) if (at(r, "task") !~ /^(Idle|Wait|Turn|Walk)$/) { idle = 0; busy = at(r, "task") }
        printf "  %s web       radii done at %s s, spiral at %s s, %d radii, %d spiral segments; spider %s in the last %.2f h\n", \
          judged(status != "running" || woven, woven && idle), at(n, "radii_done"), at(n, "spiral_done"), at(n, "radii"), at(n, "spiral"), \
          woven && idle ? "only idling (idle, wait, turn, walk)" : "at " (busy != "" ? busy : at(n, "task")), \
          (last - at(w, "time")) / 3600

        returns = at(n, "returns") - at(w, "returns")
        catches = at(n, "thread_catch") + at(n, "leaf_catch") - at(w, "thread_catch") - at(w, "leaf_catch")
        printf "  %s drops     in the last %.2f h: %d returns, %d catches (%d returns, %d thread and %d leaf catches in all)\n", \
          verdict(w < n && returns > 0 && catches > 0), (last - at(w, "time")) / 3600, returns, catches, \
          at(n, "returns"), at(n, "thread_catch"), at(n, "leaf_catch")

        # Insects come and go: arrivals and departures still rising (reports
        # without those columns: the numbers alive changing, or the ladybird
        # still flying off).
        changes = 0
        for (r = w + 1; r <= n; ++r)
          changes += at(r, "ants") != at(r - 1, "ants") || at(r, "bugs") != at(r - 1, "bugs") || \
                     at(r, "ladybirds") != at(r - 1, "ladybirds")
        flights = at(n, "flights") - at(w, "flights")
        if ("arrived" in col) {
          arrived = at(n, "arrived") - at(w, "arrived"); gone = at(n, "left") - at(w, "left")
          printf "  %s insects   in the last %.2f h: %d arrived, %d left (%d and %d in all), %d ladybird flights\n", \
            verdict(arrived > 0 && gone > 0), (last - at(w, "time")) / 3600, arrived, gone, at(n, "arrived"), \
            at(n, "left"), flights
        } else
          printf "  %s insects   in the last %.2f h: the numbers alive changed between %d of %d status lines, %d ladybird flights\n", \
            verdict(changes > 0 || flights > 0), (last - at(w, "time")) / 3600, changes, n - w, flights
        # Nothing a viewer should never see, per kind (ants/bugs/ladybirds):
        # insects appearing or vanishing in the picture, touching the spider
        # or each other in it.
        if ("pop_in" in col)
          printf "  %s sightings in the picture, ants/bugs/ladybirds: appeared %s, vanished %s, steps touching the spider %s, touching another insect %s\n", \
            verdict(at(n, "pop_in") == "0/0/0" && at(n, "pop_out") == "0/0/0" && at(n, "hit_spider") == "0/0/0" && \
                    at(n, "hit_insect") == "0/0/0"), at(n, "pop_in"), at(n, "pop_out"), at(n, "hit_spider"), at(n, "hit_insect")
        exit bad ? 1 : waiting ? 3 : 0
      }' "$report" && status=0 || status=$?
    ((status == 3)) && pending=1
    ((status != 0 && status != 3)) && failed=1
  done

  echo "== resident size (MB) by simulated hour"
  local header="hour" r
  for report in "${reports[@]}"; do
    r=${report%.txt}
    header+=$'\t'"seed ${r##*/seed-}"
  done
  echo "$header"
  awk 'FNR == 1 { file++; for (i = 1; i <= NF; ++i) if ($i == "time") t = i; else if ($i == "rss_mb") m = i; next }
       $t ~ /^[0-9.]+$/ && $t % 3600 == 0 { h = $t / 3600; rss[h, file] = $m; if (h > top) top = h }
       END {
         for (h = 0; h <= top; ++h) {
           line = h
           for (f = 1; f <= file; ++f) line = line "\t" ((h, f) in rss ? rss[h, f] : "-")
           print line
         }
       }' "${reports[@]}"
  if ((failed)); then
    echo "== FAIL"
    return 1
  fi
  if ((pending)); then
    echo "== no failure so far; runs still going (WAIT: too early to tell)"
    return 3
  fi
  echo "== PASS"
}

# The whole script is read before anything runs (bash reads a script as it
# goes), so editing it during a day-long run cannot change what that run does.
main() {
  if [[ ${1:-} == --summary ]]; then
    [[ -d ${2:-} ]] || { echo "usage: $0 --summary FOLDER" >&2; exit 2; }
    summary "$2"
    return
  fi

  local hours seeds tool every jobs dir seconds running s
  hours=${1:-24}
  shift || true
  seeds=("$@")
  ((${#seeds[@]})) || seeds=(1 2 3)
  tool=${MOSSVALE_TOOL:-build/mossvale-tool}
  every=${SOAK_EVERY:-600}
  jobs=${SOAK_JOBS:-$(nproc)}
  dir=${SOAK_DIR:-build/soak-headless-$(date +%Y%m%d-%H%M%S)}
  [[ -x $tool ]] || { echo "soak-headless: no $tool (build first, or set MOSSVALE_TOOL)" >&2; exit 2; }
  [[ $hours =~ ^[0-9]+([.][0-9]+)?$ ]] || { echo "soak-headless: HOURS must be a number" >&2; exit 2; }
  for s in "${seeds[@]}"; do
    [[ $s =~ ^[0-9]+$ ]] || { echo "soak-headless: a seed must be a whole number: $s" >&2; exit 2; }
  done
  seconds=$(awk -v h="$hours" 'BEGIN { printf "%d", h * 3600 + 0.5 }')
  mkdir -p "$dir"
  echo "$seconds" >"$dir/seconds"
  echo "soak-headless: ${hours} h of scene time, seeds ${seeds[*]}, $jobs at a time; output in $dir"

  run_seed() {
    local seed=$1 start=$SECONDS status=0
    nice -n 10 "$tool" scene --seconds "$seconds" --seed "$seed" --every "$every" --plot "$dir/seed-$seed.png" \
      >"$dir/seed-$seed.txt" 2>"$dir/seed-$seed.log" || status=$?
    echo "$status" >"$dir/seed-$seed.exit"
    echo "soak-headless: seed $seed ended with status $status after $((SECONDS - start)) s of wall time"
  }

  running=0
  for s in "${seeds[@]}"; do
    if ((running >= jobs)); then
      wait -n || true
      running=$((running - 1))
    fi
    run_seed "$s" &
    running=$((running + 1))
  done
  wait
  summary "$dir"
}

main "$@"; exit
