#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-compiles the core and its engine tests for 64-bit ARM and runs them
# under qemu-user, so that the NEON and plain paths of the pair kernel are
# checked on every change. Skips (status 0, with a message) when the cross
# tools are not installed: scripts/setup.sh --cross installs them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARA_CROSS_BUILD_DIR:-$top/build-aarch64}
for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
  if ! command -v "$tool" >/dev/null; then
    echo "cross-test: $tool not found; skipping the aarch64 check" >&2
    exit 0
  fi
done
for lib in libjpeg.so libheif.so libsqlite3.so libgio-2.0.so libgtest.a; do
  if [ ! -e "/usr/lib/aarch64-linux-gnu/$lib" ]; then
    echo "cross-test: the arm64 $lib is missing (scripts/setup.sh --cross); skipping the aarch64 check" >&2
    exit 0
  fi
done
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARA_BUILD_GUI=OFF -DTESSARA_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target test_engine
# The :arm64 run-time libraries under /, as the toolchain file's emulator runs them.
exec qemu-aarch64 -L / "$build/bin/test_engine" --gtest_brief=1
