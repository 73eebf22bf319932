#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times Tessara side by side with two other similar-picture finders on one
# folder of JPEG photographs, one tool after the other:
#   decode-baseline   decode every file once, nothing else (THREADS threads)
#   tessara           tessara-cli compare --jobs THREADS --no-cache (threshold 80)
#   dupeguru          dupeGuru's picture block matcher, driven headlessly by
#                     bench/dupeguru_pictures.py (its default threshold 95)
#   findimagedupes    findimagedupes -t 90% (its default), no fingerprint db
# dupeguru and findimagedupes choose their own parallelism: dupeGuru decodes
# in one process and compares in a pool of nproc processes; findimagedupes
# is one Perl process whose GraphicsMagick calls may use OpenMP threads.
#
# Usage: bench/compare-tools.sh FOLDER [THREADS]
#   THREADS           default nproc
#   TESSARA_BUILD_DIR build folder with bin/tessara-cli and bin/decode-baseline
#                     (default build/)
#   TOOLS             which rows to run (default
#                     "decode-baseline tessara dupeguru findimagedupes")
#   TOOL_TIMEOUT      seconds after which a tool is stopped and reported as
#                     "> N min" (default 900)
# Installs the Debian packages dupeguru and findimagedupes when missing.
# These are for this hand-run benchmark only, not for scripts/setup.sh.
# CPU seconds are user+sys of the tool and all its children; peak MiB is the
# largest resident set of any one of its processes (what wait4 reports).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARA_BUILD_DIR:-$top/build}
[ $# -ge 1 ] || { sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
folder=$(cd "$1" && pwd)
threads=${2:-$(nproc)}
tools=${TOOLS:-decode-baseline tessara dupeguru findimagedupes}
limit=${TOOL_TIMEOUT:-900}

need=()
[[ " $tools " == *" dupeguru "* ]] && ! dpkg -s dupeguru >/dev/null 2>&1 && need+=(dupeguru)
[[ " $tools " == *" findimagedupes "* ]] && ! command -v findimagedupes >/dev/null && need+=(findimagedupes)
if [ ${#need[@]} -gt 0 ]; then
  sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y "${need[@]}"
fi

work=$(mktemp -d /tmp/compare-tools.XXXXXX)
trap 'rm -rf "$work"' EXIT
find "$folder" -maxdepth 1 \( -iname '*.jpg' -o -iname '*.jpeg' \) | sort > "$work/list"
nfiles=$(wc -l < "$work/list")

# run NAME THREADS-NOTE COMMAND...: times COMMAND (stdout to $work/NAME.out,
# stderr to $work/NAME.err) and appends a row to $work/rows; the result count
# is filled in by the caller from $work/NAME.out.
run() {
  local name=$1 note=$2; shift 2
  local rc=0
  (cd "$work" && /usr/bin/time -o "$work/$name.time" -f '%e %U %S %M' \
     timeout -k 10 "$limit" "$@" > "$work/$name.out" 2> "$work/$name.err") || rc=$?
  if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    echo "> $((limit / 60)) min (stopped)" > "$work/$name.status"
  elif [ "$rc" -ne 0 ]; then
    echo "failed rc=$rc" > "$work/$name.status"; tail -5 "$work/$name.err" >&2
  else
    : > "$work/$name.status"
  fi
  read -r wall user sys rss < <(tail -1 "$work/$name.time")
  printf '%s\t%s\t%s\t%s\t%.1f\t%.0f\t' "$name" "$note" "$nfiles" "$wall" \
    "$(echo "$user + $sys" | bc)" "$(echo "$rss / 1024" | bc -l)" >> "$work/rows"
}
result() {  # result NAME COUNT
  local name=$1 count=$2 status
  status=$(cat "$work/$name.status")
  echo "${status:-$count}" >> "$work/rows"
}

echo "# $folder: $nfiles JPEG files; threads $threads; nproc $(nproc);" \
  "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'); $(uptime | sed 's/.*load/load/')"
printf 'tool\tthreads\tfiles\tseconds\tcpu_seconds\tpeak_MiB\tresult\n' > "$work/rows"
for t in $tools; do
  case $t in
    decode-baseline)
      run decode-baseline "$threads" sh -c "\"$build/bin/decode-baseline\" $threads < \"$work/list\""
      mp=$(awk -F'\t' '$1 == "megapixels" {print $2}' "$work/decode-baseline.out")
      echo "# megapixels $mp"
      result decode-baseline "$(awk -F'\t' '$1 == "decoded" {print $2}' "$work/decode-baseline.out") decoded" ;;
    tessara)
      run tessara "$threads" "$build/bin/tessara-cli" compare --jobs "$threads" --no-cache "$folder"
      result tessara "$(grep -c $'\t' "$work/tessara.out" || true) pairs (80)" ;;
    dupeguru)
      run dupeguru "1+pool $(nproc)" env QT_QPA_PLATFORM=offscreen /usr/bin/python3 "$top/bench/dupeguru_pictures.py" "$folder"
      echo "# dupeguru: $(tail -1 "$work/dupeguru.err")"
      result dupeguru "$(awk '$1 == "matches" {m=$2} $1 == "groups" {g=$2} END {print m " matches, " g " groups (95)"}' "$work/dupeguru.out")" ;;
    findimagedupes)
      run findimagedupes "1+GM OpenMP" findimagedupes -q -t 90% - < "$work/list"
      result findimagedupes "$(wc -l < "$work/findimagedupes.out") groups (90%)" ;;
    *) echo "unknown tool $t" >&2; exit 2 ;;
  esac
done
column -t -s $'\t' "$work/rows"
echo "# after: $(uptime | sed 's/.*load/load/')"
