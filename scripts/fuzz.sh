#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each for a
# bounded time; the codec targets are seeded with the codec test files.
#   scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPV_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
targets=()
for f in "$root"/tests/fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$f" .cpp)")
done
cmake --build "$root/build/fuzz" -j "$(nproc)" --target "${targets[@]}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in "${targets[@]}"; do
    corpus="$work/$target"
    mkdir -p "$corpus"
    case $target in
        tga_fuzz)  cp "$root"/tests/data/codecs/*.tga "$corpus/" ;;
        tiff_fuzz) cp "$root"/tests/data/codecs/*.tif "$corpus/" ;;
        config_fuzz) cp "$root"/tests/data/pv_defaults.ini "$corpus/" 2>/dev/null || true ;;
        calibfile_fuzz) cp "$root"/tests/data/calib/seed.zcp "$root"/tests/data/calib/seed.agp \
            "$root"/tests/data/calib/seed.lut "$corpus/" ;;
        cmykfile_fuzz) cp "$root"/tests/data/calib/seed.clt "$corpus/" ;;
        palette_fuzz) cp "$root"/tests/data/palette/seed.* "$corpus/" ;;
    esac
    echo "fuzzing $target for ${seconds}s"
    (cd "$work" && "$root/build/fuzz/$target" -max_total_time="$seconds" -max_len=8192 \
        -rss_limit_mb=2048 -print_final_stats=0 "$corpus" >"$work/$target.log" 2>&1) || {
        status=1
        tail -40 "$work/$target.log"
    }
done
exit $status
