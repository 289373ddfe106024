#!/usr/bin/env bash
# Builds bench/calib_bench.cpp optimised without sanitizers against lcms2
# (liblcms2-dev) and runs it.
#   bench/run_calib_bench.sh [rows]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/bench
mkdir -p "$out"
srcs=$(ls "$root"/src/{platform,shell,imagestore,objects,objedit,imagefiles,rastertools,queue}/*.cpp | grep -v -e '_win\.cpp$' -e '_posix\.cpp$')
posix=$(ls "$root"/src/{platform,shell,imagestore,objects,objedit,imagefiles,rastertools,queue}/*_posix.cpp 2>/dev/null || true)
g++ -std=c++17 -O2 -DNDEBUG -ffp-contract=off -I"$root/src" -o "$out/calib_bench" "$root/bench/calib_bench.cpp" \
    $srcs $posix $(pkg-config --cflags --libs lcms2) -pthread
"$out/calib_bench" "$@"
