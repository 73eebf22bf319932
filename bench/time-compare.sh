#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times whole `tessara-cli compare` runs on a folder, side by side with the
# decode-only baseline on the same files and thread count, without the
# signature cache (bench/cache-compare.sh times it). Both are timed as
# whole processes with /usr/bin/time; the two alternate REPEAT times (default
# 3) and the best and median wall times of each are reported, since a shared
# machine moves single runs by tens of percent.
# Usage: bench/time-compare.sh FOLDER [THREADS] [extra compare options...]
#   THRESHOLD (default 80), REPEAT (default 3), TESSARA_BUILD_DIR (default build/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARA_BUILD_DIR:-$top/build}
folder=$1; shift
threads=${1:-$(nproc)}; shift || true
repeat=${REPEAT:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "$folder" -maxdepth 1 \( -iname '*.jpg' -o -iname '*.jpeg' \) > "$work/list"
fmt="%e\t%U\t%S\t%M"
for r in $(seq "$repeat"); do
  /usr/bin/time -f "$fmt" -o "$work/time" "$build/bin/decode-baseline" "$threads" < "$work/list" > "$work/decode.out"
  cat "$work/time" >> "$work/decode.times"
  /usr/bin/time -f "$fmt" -o "$work/time" "$build/bin/tessara-cli" compare --threshold "${THRESHOLD:-80}" \
    --jobs "$threads" --no-cache "$@" "$folder" > "$work/pairs" 2> /dev/null
  cat "$work/time" >> "$work/compare.times"
done
summary() {  # best and median wall, CPU and peak of the best run
  sort -n "$1" | awk -F'\t' -v what="$2" '{w[NR]=$1; c[NR]=$2+$3; m[NR]=$4}
    END {printf "%s\tbest %.2f s\tmedian %.2f s\tcpu %.1f s\tpeak %.0f MiB\n", what, w[1], w[int((NR+1)/2)], c[1], m[1]/1024}'
}
grep -E '^(files|megapixels)' "$work/decode.out" | tr '\n' '\t'; echo -e "threads\t$threads\truns\t$repeat"
summary "$work/decode.times" decode-only
summary "$work/compare.times" compare
echo -e "pairs_printed\t$(wc -l < "$work/pairs")"
b=$(sort -n "$work/decode.times" | head -1 | cut -f1); c=$(sort -n "$work/compare.times" | head -1 | cut -f1)
awk -v b="$b" -v c="$c" 'BEGIN {printf "ratio_best\t%.2f\n", c / b}'
