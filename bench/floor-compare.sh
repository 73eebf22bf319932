#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times whole `tessara-cli compare --no-cache` runs on a folder against the
# entropy-decoding floor of the same files (decode-baseline floor:
# jpeg_read_coefficients of every file, in one process) and the program's
# full decode, on the same threads. With BASELINE_CLI set, that binary's
# compare is timed too (the same files, alternating). Every program runs
# REPEAT times (default 3) in turn; best and median wall times are printed,
# and the ratios of the best times to the floor's.
# Usage: bench/floor-compare.sh FOLDER [THREADS] [extra compare options...]
#   With THREADS set, the processes are pinned to CPUs 0..THREADS-1, or to
#   the taskset list CPUS (e.g. CPUS=8-14) when that is set.
#   THRESHOLD (default 80), REPEAT, TESSARA_BUILD_DIR (default build/), BASELINE_CLI, CPUS
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARA_BUILD_DIR:-$top/build}
folder=$1; shift
threads=${1:-}; shift || true
pin=()
if [ -n "$threads" ]; then pin=(taskset -c "${CPUS:-0-$((threads - 1))}"); else threads=$(nproc); fi
repeat=${REPEAT:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "$folder" -maxdepth 1 \( -iname '*.jpg' -o -iname '*.jpeg' \) > "$work/list"
fmt="%e\t%U\t%S\t%M"
run() {  # name, command...
  local name=$1; shift
  /usr/bin/time -f "$fmt" -o "$work/time" "${pin[@]}" "$@" > "$work/$name.out" 2> /dev/null
  cat "$work/time" >> "$work/$name.times"
}
names=(floor full compare)
[ -n "${BASELINE_CLI:-}" ] && names+=(baseline)
for r in $(seq "$repeat"); do
  run floor "$build/bin/decode-baseline" "$threads" floor < "$work/list"
  run full "$build/bin/decode-baseline" "$threads" full < "$work/list"
  run compare "$build/bin/tessara-cli" compare --threshold "${THRESHOLD:-80}" --jobs "$threads" --no-cache -q "$@" "$folder"
  if [ -n "${BASELINE_CLI:-}" ]; then
    run baseline "$BASELINE_CLI" compare --threshold "${THRESHOLD:-80}" --jobs "$threads" --no-cache -q "$@" "$folder"
  fi
done
grep -E '^(files|megapixels)' "$work/floor.out" | tr '\n' '\t'; echo -e "threads\t$threads\truns\t$repeat"
floor=$(sort -n "$work/floor.times" | head -1 | cut -f1)
for n in "${names[@]}"; do
  sort -n "$work/$n.times" | awk -F'\t' -v what="$n" -v floor="$floor" '{w[NR]=$1; c[NR]=$2+$3; m[NR]=$4}
    END {printf "%-9s best %6.2f s  median %6.2f s  cpu %6.1f s  peak %5.0f MiB  x floor %.2f\n",
         what, w[1], w[int((NR+1)/2)], c[1], m[1]/1024, w[1] / floor}'
done
if [ -n "${BASELINE_CLI:-}" ]; then
  cmp -s "$work/compare.out" "$work/baseline.out" && echo "output identical to the baseline's" || echo "OUTPUT DIFFERS from the baseline's"
fi
