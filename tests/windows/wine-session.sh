# Wine test session, sourced by the Windows tests: an X server (Xvfb) of its own, a Wine prefix of
# its own copied from a booted template, Wine's own desktop with its task bar, and no trace left
# outside the session's folder. Functions: wine_session_start, wine_session_stop.

# The folder that keeps the booted template prefix between runs (booting one takes ~15 s).
: "${IGRA_WINE_CACHE:=${XDG_CACHE_HOME:-$HOME/.cache}/igra/wine}"

wine_session_fail() {
    echo "wine session: $*" >&2
    exit 1
}

# wine_session_start [DPI [WIDTHxHEIGHT]]: sets DISPLAY, WINEPREFIX and the quiet settings; the
# session's folder is $WINE_SESSION_DIR. DPI (default 96) is the desktop's pixels per inch, the
# size (default 1280x1024) that of the X screen and of Wine's desktop on it.
wine_session_start() {
    local dpi=${1:-96} size=${2:-1280x1024}
    for tool in wine wineserver Xvfb xdpyinfo; do
        command -v "$tool" >/dev/null ||
            wine_session_fail "$tool is missing (scripts/install-deps --windows installs it)"
    done
    WINE_SESSION_DIR=$(mktemp -d /tmp/igra-wine.XXXXXX)
    export HOME=$WINE_SESSION_DIR/home XDG_RUNTIME_DIR=$WINE_SESSION_DIR/run
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    export WINEDEBUG=-all WINEARCH=win64
    # No session bus (Wine would start one that outlives the run), no desktop menu entries,
    # no Mono or Gecko prompts.
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$WINE_SESSION_DIR/no-bus
    export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml=;winedbg.exe=d"

    # A display number the server picks itself (-displayfd): it binds the first that is free,
    # also of servers that share the machine's abstract sockets but not its /tmp (a chroot's).
    unset DISPLAY
    Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset -nolisten tcp \
        3>"$WINE_SESSION_DIR/display" >"$WINE_SESSION_DIR/xvfb.log" 2>&1 &
    WINE_SESSION_XVFB=$!
    local waited
    for waited in $(seq 100); do
        grep -q '^[0-9][0-9]*$' "$WINE_SESSION_DIR/display" && break
        kill -0 "$WINE_SESSION_XVFB" 2>/dev/null || break
        sleep 0.1
    done
    if grep -q '^[0-9][0-9]*$' "$WINE_SESSION_DIR/display" &&
        DISPLAY=":$(<"$WINE_SESSION_DIR/display")" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$(<"$WINE_SESSION_DIR/display")"
    else
        kill "$WINE_SESSION_XVFB" 2>/dev/null || true
        unset WINE_SESSION_XVFB
    fi
    [[ -n "${DISPLAY:-}" && -n "${WINE_SESSION_XVFB:-}" ]] || wine_session_fail "no X server could be started"

    local template=$IGRA_WINE_CACHE/prefix
    if [[ ! -f "$template/system.reg" ]]; then
        mkdir -p "$IGRA_WINE_CACHE"
        local fresh
        fresh=$(mktemp -d "$IGRA_WINE_CACHE/prefix.XXXXXX")
        WINEPREFIX=$fresh timeout 120 wineboot -i >/dev/null 2>&1 ||
            wine_session_fail "wineboot could not make a prefix"
        WINEPREFIX=$fresh timeout 30 wineserver -w
        rm -rf "$template"
        mv "$fresh" "$template" || true
    fi
    export WINEPREFIX=$WINE_SESSION_DIR/prefix
    cp -a "$template" "$WINEPREFIX"
    # Every program opens in Wine's own desktop, with its task bar, and runs as the wine
    # process itself, so its exit status is the program's.
    timeout 60 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d shell /f >/dev/null 2>&1
    timeout 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v shell /d "$size" /f \
        >/dev/null 2>&1
    timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
        >/dev/null 2>&1 || wine_session_fail "the prefix could not be configured"
    # Wine's desktop, started now and waited for, so that no program of the session races its
    # creation.
    wine explorer "/desktop=shell,$size" >/dev/null 2>&1 &
    local waited
    for waited in $(seq 300); do
        xwininfo -root -tree 2>/dev/null | grep -qi '"shell - Wine desktop"' && break
        sleep 0.1
    done
    xwininfo -root -tree | grep -qi '"shell - Wine desktop"' ||
        wine_session_fail "Wine's desktop did not show within 30 s"
    trap wine_session_stop EXIT
}

# Ends every Wine process of the session, its X server, and removes its folder.
wine_session_stop() {
    if [[ -n "${WINEPREFIX:-}" && -d "${WINEPREFIX:-}" ]]; then
        timeout 30 wineserver -k >/dev/null 2>&1 || true
        timeout 30 wineserver -w >/dev/null 2>&1 || true
    fi
    if [[ -n "${WINE_SESSION_XVFB:-}" ]]; then
        kill "$WINE_SESSION_XVFB" 2>/dev/null || true
        wait "$WINE_SESSION_XVFB" 2>/dev/null || true
    fi
    [[ -n "${WINE_SESSION_DIR:-}" ]] && rm -rf "$WINE_SESSION_DIR"
    unset WINE_SESSION_XVFB WINE_SESSION_DIR
}
