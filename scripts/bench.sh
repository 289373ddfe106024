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

# The benchmarks a configured build has: one timing an outside library is
# native only, and left out where that library is missing.
built_names() {
    local n
    for n in "${names[@]}"; do
        ninja -C "$1" -t targets all 2>/dev/null | grep "^$n:" >/dev/null && echo "$n"
    done
    return 0
}

if [ "$which" = native ] || [ "$which" = all ]; then
    out="$root/build/bench-native"
    cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPV_SANITIZE=OFF >/dev/null
    mapfile -t have < <(built_names "$out")
    cmake --build "$out" -j "$jobs" --target "${have[@]}"
    for n in "${have[@]}"; do
        echo "== native $n"
        (cd "$out" && "./$n")
    done
fi
if [ "$which" = win ] || [ "$which" = all ]; then
    out="$root/build/bench-win"
    cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
    mapfile -t have < <(built_names "$out")
    cmake --build "$out" -j "$jobs" --target "${have[@]}"
    PV_WINE_BUILD="$out"
    PV_XVFB=0
    . "$root/scripts/wine-env.sh"
    trap pv_wine_stop EXIT
    pv_wine_start
    for n in "${have[@]}"; do
        echo "== Wine $n"
        (cd "$out/bin" && wine "./$n.exe")
    done
fi
