#!/usr/bin/env bash
# Builds Pictavore natively and for Windows and runs every test: the
# native ones under the sanitizers, the Windows ones under Wine on a
# private Xvfb screen.
#   scripts/test.sh [ctest arguments...]   e.g. scripts/test.sh -R queue
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" all
jobs=${PV_JOBS:-$(nproc)}

status=0
summary="$root/build/test-summary.txt"
: >"$summary"
ctest --test-dir "$root/build/native" --output-on-failure -j "$jobs" "$@" | tee -a "$summary" || status=1

PV_WINE_BUILD="$root/build/win"
. "$root/scripts/wine-env.sh"
trap pv_wine_stop EXIT
pv_wine_start
# A Wine process start can fail at random on a busy machine (a test program
# ends at once with no output): a failing program is run once more, and a
# real failure fails both times.
ctest --test-dir "$root/build/win" --output-on-failure -j "$jobs" --repeat until-pass:2 "$@" \
    | tee -a "$summary" || status=1
exit $status
