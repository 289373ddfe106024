#!/usr/bin/env bash
# Installs the Debian packages needed to build Pictavore, run it under Wine
# and run its tests. Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
  cmake ninja-build g++ googletest
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 fonts-wine fonts-liberation
  xvfb x11-utils
  imagemagick libtiff-tools python3-pil ghostscript
  clang-14 libclang-rt-14-dev
  liblcms2-dev
  libpixman-1-dev
  libcairo2-dev
  libtiff-dev
  libagg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
