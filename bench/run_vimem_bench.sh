#!/usr/bin/env bash
# Builds bench/vimem_bench.cpp optimised without sanitizers (natively, and
# with MinGW for Wine when asked) and runs it.
#   bench/run_vimem_bench.sh [native|win|all]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-native}
out=$root/build/bench
mkdir -p "$out"
srcs_common=$(ls "$root"/src/{platform,shell,imagestore,queue}/*.cpp | grep -v -e '_win\.cpp$' -e '_posix\.cpp$')
if [ "$which" = native ] || [ "$which" = all ]; then
    posix=$(ls "$root"/src/{platform,shell,imagestore,queue}/*_posix.cpp 2>/dev/null || true)
    g++ -std=c++17 -O2 -DNDEBUG -I"$root/src" -o "$out/vimem_bench" "$root/bench/vimem_bench.cpp" \
        $srcs_common $posix -pthread
    echo "== native"; "$out/vimem_bench"
fi
if [ "$which" = win ] || [ "$which" = all ]; then
    win=$( (ls "$root"/src/{platform,shell,imagestore,queue}/*_win.cpp 2>/dev/null || true) | grep -v main_win.cpp)
    x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -DNDEBUG -DWIN32_LEAN_AND_MEAN -DNOMINMAX \
        -D_WIN32_WINNT=0x0601 -I"$root/src" -o "$out/vimem_bench.exe" "$root/bench/vimem_bench.cpp" \
        $srcs_common $win -static -lgdi32 -luser32 -lcomctl32 -lcomdlg32 -lshell32 -lwinmm -lole32
    echo "== Wine"; WINEDEBUG=-all wine "$out/vimem_bench.exe"
fi
