#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up a fresh machine, builds, and starts Tessara. With a subcommand
# (compare, similar, exif, ...) it runs the command-line front end instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" tessara_programs >&2
build=${TESSARA_BUILD_DIR:-$top/build}
case "${1:-}" in
  compare|similar|exif|--help|-h|--version)
    exec "$build/bin/tessara-cli" "$@" ;;
esac
if [ -x "$build/bin/tessara" ]; then
  exec "$build/bin/tessara" "$@"
fi
exec "$build/bin/tessara-cli" "$@"
