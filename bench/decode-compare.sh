#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times decode-baseline's modes on a list of files, on the given CPUs (one
# thread each), against another build's decode-baseline when BASELINE_BIN
# names one: every mode of every binary runs REPEAT times (default 5), in
# turn, so that a shared machine's noise falls on both alike. Prints the best
# wall and user times of each, and each one's ratio to the floor's best wall
# time of the same binary.
# Usage: bench/decode-compare.sh LIST [CPUS]    (CPUS as taskset -c takes them, default 2,3)
#   MODES (default "floor sampled coefficients rows thumbs"), REPEAT, BASELINE_BIN, TESSARA_BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARA_BUILD_DIR:-$top/build}
list=$1
cpus=${2:-2,3}
threads=$(taskset -c "$cpus" nproc)
repeat=${REPEAT:-5}
modes=${MODES:-floor sampled coefficients rows thumbs}
bins=("$build/bin/decode-baseline")
names=(new)
if [ -n "${BASELINE_BIN:-}" ]; then
  bins+=("$BASELINE_BIN")
  names+=(baseline)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for r in $(seq "$repeat"); do
  for m in $modes; do
    for i in "${!bins[@]}"; do
      /usr/bin/time -f "%e %U" -o "$work/time" taskset -c "$cpus" "${bins[$i]}" "$threads" "$m" < "$list" > /dev/null
      echo "${names[$i]} $m $(cat "$work/time")" >> "$work/times"
    done
  done
done
echo "files $(wc -l < "$list")  cpus $cpus  threads $threads  runs $repeat"
awk '{k = $1 " " $2; if (!(k in w) || $3 < w[k]) w[k] = $3; if (!(k in u) || $4 < u[k]) u[k] = $4}
     END {for (k in w) {split(k, p, " "); f = w[p[1] " floor"];
            printf "%-9s %-13s wall %6.2f s  user %6.2f s", p[1], p[2], w[k], u[k];
            if (f > 0) printf "  x floor %.2f", w[k] / f; printf "\n"}}' "$work/times" | sort
