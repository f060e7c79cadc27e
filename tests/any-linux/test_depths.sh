#!/usr/bin/env bash
# The portable program draws right in every true-colour depth an X server may offer: 16 bits
# (5-6-5, as some VNC servers and old cards run), 24 (the usual, whose pixels it sends as they are
# composed) and 30 (10 bits a channel). On a server of each depth, with no window manager, the
# dealt board's colours: the white ground, one coin, three hats, the red Start button.
# Usage: test_depths.sh PATH/TO/igra
set -uo pipefail
GAME=$1
here=$(dirname "$0")
# shellcheck source=../x11/session.sh
source "$here/../x11/session.sh"
work=$(mktemp -d)
cleanup() {
    [[ -n ${GAME_PID:-} ]] && kill "$GAME_PID" 2>/dev/null
    stop_display
    rm -rf "$work"
}
trap cleanup EXIT

for depth in 16 24 30; do
    echo "# depth $depth"
    SCREEN_W=800 SCREEN_H=600
    start_xvfb -nolisten tcp -screen 0 "800x600x$depth" || die "no X server of depth $depth to test on"
    export DISPLAY=$XVFB_DISPLAY
    "$GAME" &
    GAME_PID=$!
    WIN=
    if ! wait_for 15 find_window; then
        fail "depth $depth: no window within 15 s"
        kill_game
        continue
    fi
    check "depth $depth: the window has the server's depth" \
        [ "$(xwininfo -id "$WIN" | sed -n 's/^ *Depth: *//p')" = "$depth" ]
    wait_still || continue
    xwd -silent -id "$WIN" | convert xwd:- "$work/dealt-$depth.png"
    check_dealt "$work/dealt-$depth.png"
    kill_game
    stop_display
    XVFB_PIDS=()
done
rm -rf "$work"
echo "$passes passed, $failures failed"
exit $((failures > 0))
