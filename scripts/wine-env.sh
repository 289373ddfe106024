# Sourced by the run and test scripts: a private Wine prefix inside the
# build tree, one persistent wineserver, and (with PV_XVFB=1) an Xvfb
# screen of our own on a free display. pv_wine_stop ends what was started.
#   PV_WINE_BUILD   the build folder that holds the prefix (required)
#   PV_WINE_ROLE    empty: the tests' prefix "wineprefix"; a name (run):
#                   a prefix "wineprefix-NAME" of its own, with its own
#                   wineserver, which the other prefix's stop leaves alone
#   PV_XVFB         1: start Xvfb; 0: use the caller's DISPLAY

: "${PV_WINE_BUILD:?}"
pv_wine_tag=${PV_WINE_ROLE:+-$PV_WINE_ROLE}
export WINEPREFIX="$PV_WINE_BUILD/wineprefix$pv_wine_tag"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winealsa.drv,winepulse.drv,wineoss.drv=d"
export TMPDIR="$PV_WINE_BUILD/tmp$pv_wine_tag"
mkdir -p "$TMPDIR"

pv_started_xvfb=""
PV_WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)

pv_xvfb_start() {
    local d
    for d in $(seq 91 250); do
        [ -e "/tmp/.X$d-lock" ] || [ -e "/tmp/.X11-unix/X$d" ] && continue
        Xvfb ":$d" -screen 0 1280x1024x24 -nolisten tcp >"$PV_WINE_BUILD/xvfb$pv_wine_tag.log" 2>&1 &
        pv_started_xvfb=$!
        local i
        for i in $(seq 1 50); do
            if DISPLAY=":$d" xdpyinfo >/dev/null 2>&1; then
                export DISPLAY=":$d"
                return 0
            fi
            kill -0 "$pv_started_xvfb" 2>/dev/null || break
            sleep 0.1
        done
        kill "$pv_started_xvfb" 2>/dev/null || true
        pv_started_xvfb=""
    done
    echo "could not start Xvfb" >&2
    return 1
}

pv_wine_start() {
    if [ "${PV_XVFB:-1}" = 1 ]; then
        pv_xvfb_start
    fi
    local fresh=0
    [ -f "$WINEPREFIX/system.reg" ] || fresh=1
    mkdir -p "$WINEPREFIX"
    "$PV_WINESERVER" -p >"$PV_WINE_BUILD/wineserver$pv_wine_tag.log" 2>&1 </dev/null
    wine wineboot -u >"$PV_WINE_BUILD/wineboot$pv_wine_tag.log" 2>&1 </dev/null
    # Wine does not pick up its own fonts (Marlett, Tahoma, MS Sans Serif)
    # from where the package puts them: without a copy in the prefix the
    # caption buttons draw as letters and dialogs fall back to other faces.
    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ]; then
        cp -n /usr/share/wine/fonts/* "$fonts"/ 2>/dev/null || true
    fi
    if [ $fresh = 1 ]; then
        # A crash must end the process at once instead of showing a dialog,
        # and the usual font names map to the Liberation fonts.
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$PV_WINE_BUILD/wineboot$pv_wine_tag.log" 2>&1
        local pair
        for pair in "Arial=Liberation Sans" "Times New Roman=Liberation Serif" "Courier New=Liberation Mono"; do
            wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f >>"$PV_WINE_BUILD/wineboot$pv_wine_tag.log" 2>&1
        done
    fi
}

pv_wine_stop() {
    "$PV_WINESERVER" -k >/dev/null 2>&1 || true
    if [ -n "$pv_started_xvfb" ]; then
        kill "$pv_started_xvfb" 2>/dev/null || true
        wait "$pv_started_xvfb" 2>/dev/null || true
        pv_started_xvfb=""
    fi
}
