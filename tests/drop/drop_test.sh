#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Drags two files from the source's list to the target under a virtual X
# display and checks that the target received both paths.
# Usage: drop_test.sh SOURCE TARGET   (exits 77 when Xvfb or xdotool is missing)
set -u
source_bin=$1
target_bin=$2
for tool in xvfb-run Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
if [ -z "${TESSARA_DROP_INNER:-}" ]; then
  export TESSARA_DROP_INNER=1
  exec timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb
work=$(mktemp -d)
trap 'kill $source_pid $target_pid 2>/dev/null; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
touch "$work/one.jpg" "$work/two words.jpg"

"$target_bin" 400 >"$work/dropped" 2>"$work/target.err" &
target_pid=$!
"$source_bin" "$work/one.jpg" "$work/two words.jpg" 2>"$work/source.err" &
source_pid=$!
xdotool search --sync --onlyvisible --name drop-target >/dev/null
xdotool search --sync --onlyvisible --name drag-source >/dev/null
sleep 0.5

# Press on the first row, move past the drag distance, then over the target.
xdotool mousemove 60 35 sleep 0.2 mousedown 1 sleep 0.2
for x in 70 90 120 200 300 420 480 500; do xdotool mousemove "$x" 60 sleep 0.1; done
xdotool sleep 0.3 mouseup 1

for _ in $(seq 50); do
  kill -0 "$target_pid" 2>/dev/null || break
  sleep 0.1
done
wait "$target_pid"
rc=$?
expected=$(printf '%s\n%s' "$work/one.jpg" "$work/two words.jpg")
got=$(cat "$work/dropped")
if [ "$rc" -ne 0 ] || [ "$got" != "$expected" ]; then
  echo "FAIL: the drop delivered:"
  cat "$work/dropped"
  cat "$work/target.err" "$work/source.err"
  exit 1
fi
echo "PASS: both paths dropped"
