#!/usr/bin/env bash
# The display going away under the portable program: the X server ended at rest and during a
# shuffle, and a server that stops reading during a shuffle (deaf_display), so that the program's
# next write fails as a write to a server that has gone does (EPIPE, and SIGPIPE, which would end
# it without a word were it not ignored). Each time it ends within 10 s with status 1 and one line
# saying the connection to the display was lost, and no crash.
# Usage: test_lost_display.sh PATH/TO/igra PATH/TO/deaf_display
set -uo pipefail
GAME=$1 DEAF=$2
here=$(dirname "$0")
# shellcheck source=../x11/session.sh
source "$here/../x11/session.sh"
work=$(mktemp -d)
deaf_pid=
# stop_deaf: stops the display that stops reading, when one runs (before stop_display, which
# waits for every process the test started): the game first, to which it may be blocked
# writing, then the display, with a KILL after 5 s.
stop_deaf() {
    local i
    if [[ -n $deaf_pid ]]; then
        kill_game
        kill "$deaf_pid" 2>/dev/null
        for ((i = 0; i < 50; i++)); do
            kill -0 "$deaf_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$deaf_pid" 2>/dev/null
        wait "$deaf_pid" 2>/dev/null
    fi
    deaf_pid=
}
cleanup() {
    stop_deaf
    stop_display
    rm -rf "$work"
}
trap cleanup EXIT
SAID="The connection to the display was lost."

for moment in "ends at rest" "ends during a shuffle" "stops reading during a shuffle"; do
    echo "# the X server $moment"
    start_xvfb -nolisten tcp || die "no X server to test on"
    export DISPLAY=$XVFB_DISPLAY
    game_display=$DISPLAY
    if [[ $moment == "stops reading"* ]]; then
        "$DEAF" "/tmp/.X11-unix/X${DISPLAY#:}" >"$work/number" &
        deaf_pid=$!
        wait_for 10 grep -q '^[0-9][0-9]*$' "$work/number" ||
            die "the display that stops reading did not start within 10 s"
        game_display=:$(<"$work/number")
    fi
    DISPLAY=$game_display "$GAME" 2>"$work/stderr" &
    GAME_PID=$!
    WIN=
    if ! wait_for 15 find_window; then
        fail "$moment: no window within 15 s"
        stop_deaf
        stop_round
        continue
    fi
    sleep 0.3
    if [[ $moment == *"during a shuffle" ]]; then
        xdotool mousemove --window "$WIN" 324 322 click 1
        sleep 0.3
        check "$moment: the shuffle is under way" moving
    fi
    if [[ -n $deaf_pid ]]; then
        kill -USR1 "$deaf_pid"
    else
        kill "$XVFB_PID"
        wait "$XVFB_PID" 2>/dev/null
    fi
    wait_exit 10
    check "$moment: ends with status 1 ($EXIT_STATUS)" [ "$EXIT_STATUS" = 1 ]
    check "$moment: says the connection was lost, and only that" [ "$(cat "$work/stderr")" = "$SAID" ]
    stop_deaf
    stop_round
done
echo "$passes passed, $failures failed"
exit $((failures > 0))
