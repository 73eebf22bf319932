#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tessara-dask compare on a local cluster beside tessara-cli compare on the
# same folder: both timed as whole processes with /usr/bin/time, alternating
# REPEAT times (default 2), their outputs compared byte for byte. Then the
# cost of one pair task of two blocks of BLOCK images (default 10000; the
# folder needs 2 x BLOCK files) and of one block against itself, on one thread.
# Usage: bench/dask-compare.sh FOLDER [WORKERS] [extra compare options...]
#   REPEAT, BLOCK, TESSARA_BUILD_DIR (default build/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${TESSARA_BUILD_DIR:-$top/build}/bin
folder=$1; shift
workers=${1:-4}; shift || true
block=${BLOCK:-10000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fmt="%e s wall, %U s user, %S s system, %M KB peak"
for r in $(seq "${REPEAT:-2}"); do
  /usr/bin/time -f "compare: $fmt" -o "$work/time" "$bin/tessara-cli" compare -q "$@" "$folder" > "$work/compare.out"
  cat "$work/time"
  /usr/bin/time -f "tessara-dask --local $workers: %e s wall, %U s user, %S s system" -o "$work/time" \
    "$bin/tessara-dask" compare -q --local "$workers" "$@" "$folder" > "$work/dask.out"
  cat "$work/time"
  cmp "$work/compare.out" "$work/dask.out" && echo "identical: $(wc -l < "$work/compare.out") lines"
done
"$bin/tessara-cli" list "$folder" > "$work/list"
if [ "$(wc -l < "$work/list")" -lt $((2 * block)) ]; then
  echo "fewer than $((2 * block)) files: no pair-task figures"; exit 0
fi
head -n "$block" "$work/list" | "$bin/tessara-cli" sign -q --out "$work/a" -
sed -n "$((block + 1)),$((2 * block))p" "$work/list" | "$bin/tessara-cli" sign -q --start "$block" --out "$work/b" -
/usr/bin/time -f "pairs $block x $block, 1 thread: $fmt" "$bin/tessara-cli" pairs --jobs 1 --out "$work/ab" "$work/a" "$work/b"
/usr/bin/time -f "pairs $block x itself, 1 thread: $fmt" "$bin/tessara-cli" pairs --jobs 1 --out "$work/aa" "$work/a" "$work/a"
ls -l "$work/a" "$work/ab" "$work/aa" | awk '{print $5, $NF}'
