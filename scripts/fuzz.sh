#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each for a
# bounded time, seeded with the codec test files.
#   scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPV_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$root/build/fuzz" -j "$(nproc)" --target tga_fuzz tiff_fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in tga tiff; do
    mkdir -p "$work/$target"
    case $target in
        tga)  cp "$root"/tests/data/codecs/*.tga "$work/$target/" ;;
        tiff) cp "$root"/tests/data/codecs/*.tif "$work/$target/" ;;
    esac
    (cd "$work" && "$root/build/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len=8192 \
        -rss_limit_mb=2048 "$work/$target") || status=1
done
exit $status
