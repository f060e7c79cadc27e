#!/usr/bin/env bash
# Wayland test: the game as a native Wayland client of a headless weston: its toplevel's app_id,
# title and size limits as the protocol log shows them, and the dealt board in a screenshot.
# Usage: test_wayland.sh PATH/TO/igra
set -uo pipefail
GAME=$1
here=$(dirname "$0")
# shellcheck source=../xserver/session.sh
source "$here/../xserver/session.sh"
work=$(mktemp -d)
mkdir -m 700 "$work/xdg" "$work/shots"
socket=igra-test-$$
WESTON_PID=

cleanup() {
    kill_game
    [[ -n $WESTON_PID ]] && kill "$WESTON_PID" 2>/dev/null && wait "$WESTON_PID" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A plain background and no panel, so that the only pure white on the screen is the client area.
cat >"$work/weston.ini" <<'EOF'
[shell]
panel-position=none
background-color=0xff405060
EOF

# The screenshot client works only with --debug, a renderer and no idle blanking.
XDG_RUNTIME_DIR=$work/xdg weston --config="$work/weston.ini" --backend=headless-backend.so \
    --use-pixman --idle-time=0 --socket="$socket" --debug >"$work/weston.log" 2>&1 &
WESTON_PID=$!
weston_up() { [[ -S $work/xdg/$socket ]] || ! kill -0 "$WESTON_PID" 2>/dev/null; }
if ! wait_for 10 weston_up || ! kill -0 "$WESTON_PID" 2>/dev/null; then
    tail -n 5 "$work/weston.log" >&2
    die "weston (headless backend) did not start within 10 s: no Wayland compositor to test on"
fi

env -u DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE XDG_RUNTIME_DIR="$work/xdg" \
    WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=1 "$GAME" >/dev/null 2>"$work/protocol.log" &
GAME_PID=$!

# screenshot: takes a screenshot of the whole output into $work/screen.png.
screenshot() {
    rm -f "$work"/shots/*.png
    (cd "$work/shots" && XDG_RUNTIME_DIR=$work/xdg WAYLAND_DISPLAY=$socket timeout 5 weston-screenshooter) >/dev/null 2>&1 &&
        mv "$work"/shots/*.png "$work/screen.png" 2>/dev/null
}

# The client area: the bounding box of the screen's pure white pixels, "WxH+X+Y".
client_box() {
    convert "$work/screen.png" -fill black +opaque white -format '%@' info: 2>/dev/null
}

dealt_on_screen() {
    kill -0 "$GAME_PID" 2>/dev/null || return 0
    screenshot && [[ $(client_box) == 656x347+* ]]
}

echo "# the window on Wayland"
wait_for 15 dealt_on_screen
kill -0 "$GAME_PID" 2>/dev/null || die "the game ended before its window was shown: $(grep -v '^\[' "$work/protocol.log" | head -n 3)"
box=$(client_box)
echo "client area in the screenshot: $box (screen $(identify -format '%wx%h' "$work/screen.png"))"
check "a white client area of 656x347 in the screenshot" grep -q '^656x347+' <<<"$box"
# The log names an object "xdg_toplevel@15" (libwayland 1.21) or "xdg_toplevel#15" (1.23).
check "app_id is the application id" grep -q 'xdg_toplevel[@#][0-9]*\.set_app_id("io.github.igra_game.Igra")' "$work/protocol.log"
check "title is the caption" grep -q 'xdg_toplevel[@#][0-9]*\.set_title("Игра Зорбина")' "$work/protocol.log"
check "minimum size is 656x347" grep -q 'xdg_toplevel[@#][0-9]*\.set_min_size(656, 347)' "$work/protocol.log"
check "maximum size is 656x347" grep -q 'xdg_toplevel[@#][0-9]*\.set_max_size(656, 347)' "$work/protocol.log"

echo "# the dealt board"
convert "$work/screen.png" -crop "$box" +repage "$work/client.png"
check_dealt "$work/client.png"
cp "$work/screen.png" "${IGRA_SHOTS:-$work}/wayland.png" 2>/dev/null

kill_game
echo "$passes passed, $failures failed"
exit $((failures > 0))
