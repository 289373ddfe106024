#!/usr/bin/env bash
# Builds bench/engines_bench.cpp optimised without sanitizers (its own
# build folder, pixman found through pkg-config) and runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/bench-release
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPV_SANITIZE=OFF >/dev/null
cmake --build "$out" -j "${PV_JOBS:-4}" --target engines_bench
"$out/engines_bench"
