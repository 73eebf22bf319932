#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the build, the tests and the program need,
# when they are missing. Safe to run again: it does nothing when all is there.
# Installing needs root: it runs apt-get through sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libjpeg62-turbo-dev
  # The signature cache.
  libsqlite3-dev
  libpng-dev libgif-dev libtiff-dev libwebp-dev libheif-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libglib2.0-dev
  # The window's translations: lupdate, lrelease and their CMake functions.
  qt6-tools-dev qt6-l10n-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  # The command line's trash (GIO).
  libglib2.0-dev
  fonts-noto-cjk
  xvfb xauth xdotool
  # At run time: xdg-open for opening files, folders and the manual; Qt's own
  # dialogs in Japanese.
  xdg-utils qt6-translations-l10n
  # tessara-dask: Dask's distributed scheduler, for the system's python3.
  python3-distributed
  # Man pages, icons, desktop files and the .deb package.
  help2man librsvg2-bin desktop-file-utils appstream shared-mime-info dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# With --cross (the test command passes it): the aarch64 cross compiler,
# qemu-user and the :arm64 libraries the core and its tests link, for
# scripts/cross-test.sh. Optional: when the archive has no arm64 packages the
# cross check is skipped, and the machine is left as it was.
cross_packages=(g++-aarch64-linux-gnu qemu-user
  libjpeg62-turbo-dev:arm64 libheif-dev:arm64 libsqlite3-dev:arm64 libglib2.0-dev:arm64 libgtest-dev:arm64
  libstdc++6:arm64)
cross_missing=()
if [ "${1:-}" = "--cross" ]; then
  for p in "${cross_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      cross_missing+=("$p")
    fi
  done
fi
if [ ${#cross_missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  echo "setup: installing the aarch64 cross tools: ${cross_missing[*]}" >&2
  added=""
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64 && added=1
  fi
  if ! { $sudo apt-get update -qq &&
         $sudo apt-get install -y -qq --no-install-recommends "${cross_missing[@]}"; }; then
    echo "setup: the aarch64 cross tools could not be installed; the cross check will be skipped" >&2
    if [ -n "$added" ]; then
      $sudo dpkg --remove-architecture arm64 2>/dev/null && $sudo apt-get update -qq || true
    fi
  fi
fi
