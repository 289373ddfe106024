#!/usr/bin/env bash
# Builds Pictavore for Windows and starts it under Wine, on the caller's
# X display (DISPLAY), or on an Xvfb screen of its own when none is set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" win
PV_WINE_BUILD="$root/build/win"
if [ -n "${DISPLAY:-}" ]; then PV_XVFB=0; else PV_XVFB=1; fi
. "$root/scripts/wine-env.sh"
trap pv_wine_stop EXIT
pv_wine_start
cd "$root/build/win/bin"
wine pictavore.exe "$@"
