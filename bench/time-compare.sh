#!/usr/bin/env bash
# Times one whole `tessara-cli compare` run on a folder, side by side with the
# decode-only baseline on the same files and thread count.
# Usage: bench/time-compare.sh FOLDER [THREADS] [extra compare options...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARA_BUILD_DIR:-$top/build}
folder=$1; shift
threads=${1:-$(nproc)}; shift || true
list=$(mktemp); out=$(mktemp); tm=$(mktemp)
trap 'rm -f "$list" "$out" "$tm"' EXIT
find "$folder" -maxdepth 1 \( -iname '*.jpg' -o -iname '*.jpeg' \) > "$list"
echo "== decode only"
"$build/bin/decode-baseline" "$threads" < "$list"
echo "== compare --threshold ${THRESHOLD:-80} --jobs $threads"
/usr/bin/time -f "seconds\t%e\ncpu_seconds\t%U+%S\npeak_mib\t%M" "$build/bin/tessara-cli" compare --threshold "${THRESHOLD:-80}" \
  --jobs "$threads" "$@" "$folder" > "$out" 2> "$tm"
awk -F'\t' '/^peak_mib/ {printf "peak_mib\t%.1f\n", $2/1024; next} {print}' "$tm"
echo -e "pairs_printed\t$(wc -l < "$out")"
