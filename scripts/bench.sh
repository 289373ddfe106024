#!/usr/bin/env bash
# Builds the benchmarks (bench/*_bench.cpp, CMake targets of both builds)
# optimised and without sanitizers, in build/bench-native and
# build/bench-win, and runs them: natively, and under Wine on a private
# prefix and screen.
#   scripts/bench.sh [native|win|all] [benchmark names...]   e.g. scripts/bench.sh all vimem_bench
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-native}
shift || true
jobs=${PV_JOBS:-$(nproc)}
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for f in "$root"/bench/*_bench.cpp; do
        names+=("$(basename "$f" .cpp)")
    done
fi

if [ "$which" = native ] || [ "$which" = all ]; then
    out="$root/build/bench-native"
    cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPV_SANITIZE=OFF >/dev/null
    cmake --build "$out" -j "$jobs" --target "${names[@]}"
    for n in "${names[@]}"; do
        echo "== native $n"
        (cd "$out" && "./$n")
    done
fi
if [ "$which" = win ] || [ "$which" = all ]; then
    out="$root/build/bench-win"
    cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
    cmake --build "$out" -j "$jobs" --target "${names[@]}"
    PV_WINE_BUILD="$out"
    PV_XVFB=0
    . "$root/scripts/wine-env.sh"
    trap pv_wine_stop EXIT
    pv_wine_start
    for n in "${names[@]}"; do
        echo "== Wine $n"
        (cd "$out/bin" && wine "./$n.exe")
    done
fi
