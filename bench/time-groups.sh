#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times whole `tessara-cli groups` and `trash --dry-run` runs beside `compare`
# on the same folder and thread count, as whole processes with /usr/bin/time;
# the three alternate REPEAT times (default 3), and the best and median wall
# times of each are reported with what each takes beyond compare. HOME and the
# XDG folders point into a temporary folder, so nothing of the user's is read
# or written (a dry run moves nothing anyway).
# Usage: bench/time-groups.sh FOLDER [THREADS] [extra options...]
#   THRESHOLD (default 80), REPEAT (default 3), TESSARA_BUILD_DIR (default build/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARA_BUILD_DIR:-$top/build}
folder=$1; shift
threads=${1:-$(nproc)}; shift || true
repeat=${REPEAT:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_STATE_HOME=$work/home/state XDG_CACHE_HOME=$work/home/cache
mkdir -p "$HOME"
fmt="%e\t%U\t%S\t%M"
for r in $(seq "$repeat"); do
  for cmd in compare groups "trash --dry-run"; do
    name=${cmd%% *}
    /usr/bin/time -f "$fmt" -o "$work/time" "$build/bin/tessara-cli" $cmd --threshold "${THRESHOLD:-80}" \
      --jobs "$threads" -q "$@" "$folder" > "$work/$name.out" 2> /dev/null
    cat "$work/time" >> "$work/$name.times"
  done
done
best() { sort -n "$1" | head -1 | cut -f1; }
summary() {  # best and median wall, CPU and peak of the best run
  sort -n "$1" | awk -F'\t' -v what="$2" -v base="$3" '{w[NR]=$1; c[NR]=$2+$3; m[NR]=$4}
    END {printf "%s\tbest %.2f s\tmedian %.2f s\tcpu %.1f s\tpeak %.0f MiB\tbeyond compare (best) %+.2f s\n",
         what, w[1], w[int((NR+1)/2)], c[1], m[1]/1024, w[1] - base}'
}
echo -e "files\t$(find "$folder" -maxdepth 1 -iname '*.jpg' | wc -l)\tthreads\t$threads\truns\t$repeat"
base=$(best "$work/compare.times")
summary "$work/compare.times" compare "$base"
summary "$work/groups.times" groups "$base"
summary "$work/trash.times" "trash --dry-run" "$base"
echo -e "pairs\t$(wc -l < "$work/compare.out")\tgroups\t$(grep -c $'\tkeep\t' "$work/groups.out")\tduplicates\t$(wc -l < "$work/trash.out")"
