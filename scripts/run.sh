#!/usr/bin/env bash
# Builds Pictavore for Windows and starts it under Wine, on the caller's
# X display (DISPLAY), or on an Xvfb screen of its own when none is set.
# Only what the running program loads is built: the executable, ZIDEZ.DLL
# and the image-format library (scripts/test.sh builds the rest). It runs
# in a Wine prefix of its own, so the tests, which end their Wine server,
# leave a running program alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" win pictavore ZIDEZ accuimr5
PV_WINE_BUILD="$root/build/win"
PV_WINE_ROLE=run
if [ -n "${DISPLAY:-}" ]; then PV_XVFB=0; else PV_XVFB=1; fi
. "$root/scripts/wine-env.sh"
trap pv_wine_stop EXIT
pv_wine_start
cd "$root/build/win/bin"
wine pictavore.exe "$@"
