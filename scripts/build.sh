#!/usr/bin/env bash
# Configures and builds one or both builds: every target, or only the
# targets named after the build (and what they depend on).
#   scripts/build.sh [native|win|all] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-all}
shift || true
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
# Warnings are errors, as in CI; PV_WERROR=OFF relaxes that while working.
werror=${PV_WERROR:-ON}
jobs=${PV_JOBS:-$(nproc)}

if [ "$which" = native ] || [ "$which" = all ]; then
    cmake -S "$root" -B "$root/build/native" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DPV_WERROR=$werror >/dev/null
    cmake --build "$root/build/native" -j "$jobs" "${targets[@]}"
fi
if [ "$which" = win ] || [ "$which" = all ]; then
    cmake -S "$root" -B "$root/build/win" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DPV_WERROR=$werror >/dev/null
    cmake --build "$root/build/win" -j "$jobs" "${targets[@]}"
fi
