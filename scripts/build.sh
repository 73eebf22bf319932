#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures and builds into build/ (or $TESSARA_BUILD_DIR): the targets
# named, or everything.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARA_BUILD_DIR:-$top/build}
if [ ! -f "$build/build.ninja" ]; then
  # Libraries under lib/<triplet>, as Debian packages install them: the
  # build tree, every install and the package then share one layout.
  libdir=()
  multiarch=$(gcc -print-multiarch 2>/dev/null || true)
  if [ -n "$multiarch" ]; then libdir=(-DCMAKE_INSTALL_LIBDIR="lib/$multiarch"); fi
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${libdir[@]}" >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
