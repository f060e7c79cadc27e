#!/usr/bin/env bash
# The display going away under the portable program, at rest and during a shuffle: it ends within
# 10 s with status 1 and one line saying the connection to the display was lost, and no crash.
# Usage: test_lost_display.sh PATH/TO/igra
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
SAID="The connection to the display was lost."

for moment in "at rest" "during a shuffle"; do
    echo "# the X server ends $moment"
    start_xvfb -nolisten tcp || die "no X server to test on"
    export DISPLAY=$XVFB_DISPLAY
    "$GAME" 2>"$work/stderr" &
    GAME_PID=$!
    WIN=
    if ! wait_for 15 find_window; then
        fail "$moment: no window within 15 s"
        kill_game
        continue
    fi
    sleep 0.3
    if [[ $moment == "during a shuffle" ]]; then
        xdotool mousemove --window "$WIN" 324 322 click 1
        sleep 0.3
        check "the shuffle is under way" moving
    fi
    kill "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null
    wait_exit
    check "$moment: ends with status 1" [ "$EXIT_STATUS" = 1 ]
    check "$moment: says the connection was lost, and only that" [ "$(cat "$work/stderr")" = "$SAID" ]
    XVFB_PIDS=()
done
rm -rf "$work"
echo "$passes passed, $failures failed"
exit $((failures > 0))
