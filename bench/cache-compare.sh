#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times whole `tessara-cli compare` runs on a folder with the signature cache:
# without it (--no-cache), with a new cache (cold: every file decoded and
# stored) and with the filled one (warm), REPEAT times each (default 3), and
# prints the best and median wall times, the median peak RSS, the warm / cold
# ratio and the cache file's size per image. The cold run's cache is made anew
# each time. The output goes to a file, and for a second warm run (warm-null)
# to /dev/null, so that the cost of writing it shows.
# Usage: bench/cache-compare.sh FOLDER [THREADS] [extra compare options...]
#   THRESHOLD (default 80), REPEAT (default 3), TESSARA_BUILD_DIR (default build/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARA_BUILD_DIR:-$top/build}
folder=$1; shift
threads=${1:-$(nproc)}; shift || true
repeat=${REPEAT:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {  # name, output file, cache options...
  local name=$1 out=$2; shift 2
  /usr/bin/time -f "%e %M" -o "$work/time" "$build/bin/tessara-cli" compare --threshold "${THRESHOLD:-80}" \
    --jobs "$threads" "$@" "${extra[@]}" "$folder" > "$out" 2> /dev/null
  cut -d' ' -f1 "$work/time" >> "$work/$name.times"
  cut -d' ' -f2 "$work/time" >> "$work/$name.rss"
}
extra=("$@")
for r in $(seq "$repeat"); do
  run no-cache "$work/no-cache.out" --no-cache
  rm -rf "$work/cache"
  run cold "$work/cold.out" --cache-dir "$work/cache"
  run warm "$work/warm.out" --cache-dir "$work/cache"
  run warm-null /dev/null --cache-dir "$work/cache"
  cmp -s "$work/no-cache.out" "$work/cold.out" && cmp -s "$work/no-cache.out" "$work/warm.out" ||
    { echo "cache-compare: the outputs differ" >&2; exit 1; }
done
summary() {
  local rss
  rss=$(sort -n "$work/$1.rss" | awk '{r[NR]=$1} END {printf "%.0f", r[int((NR+1)/2)] / 1024}')
  sort -n "$work/$1.times" | awk -v what="$1" -v rss="$rss" \
    '{w[NR]=$1} END {printf "%s\tbest %.2f s\tmedian %.2f s\tpeak RSS %s MiB\n", what, w[1], w[int((NR+1)/2)], rss}'
}
echo -e "files\t$(find "$folder" -maxdepth 1 -type f | wc -l)\tthreads\t$threads\truns\t$repeat"
for name in no-cache cold warm warm-null; do summary "$name"; done
c=$(sort -n "$work/cold.times" | head -1); w=$(sort -n "$work/warm.times" | head -1)
wn=$(sort -n "$work/warm-null.times" | head -1)
awk -v c="$c" -v w="$w" -v wn="$wn" 'BEGIN {printf "warm_over_cold_best\t%.3f\twarm_null_over_cold_best\t%.3f\n", w / c, wn / c}'
db="$work/cache/signatures.db"
entries=$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("select count(*) from entry").fetchone()[0])' "$db")
python3 -c 'import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
if c.execute("select count(*) from sqlite_master where name = ?", ("result",)).fetchone()[0]:
    print("results\t%d\tresult_bytes\t%d" % c.execute("select count(*), ifnull(sum(length(key) + length(data)), 0) from result").fetchone())' "$db"
bytes=$(( $(stat -c %s "$db") + $( [ -e "$db-wal" ] && stat -c %s "$db-wal" || echo 0) ))
awk -v b="$bytes" -v n="$entries" 'BEGIN {printf "cache_bytes\t%d\tentries\t%d\tbytes_per_image\t%.0f\n", b, n, n ? b / n : 0}'
