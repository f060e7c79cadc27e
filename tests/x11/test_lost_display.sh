#!/usr/bin/env bash
# The display going away under the X11 program: the X server ended at rest and during a
# shuffle, and a server that closes its reading end during a shuffle (half_closed_display), so
# that the program's next write fails as a write to a server that has gone does (EPIPE, and
# SIGPIPE, which would end it without a word were it not ignored): once while the game's
# requests flow, and once while the game waits for room to write (the relay held still until the
# connection is full and the game waits in poll, then cut and let go). Each time it ends within
# 30 s with status 1 and one line saying the connection to the display was lost, and no crash.
# Usage: test_lost_display.sh PATH/TO/igra PATH/TO/half_closed_display
set -uo pipefail
GAME=$1 HALF_CLOSED=$2
here=$(dirname "$0")
# shellcheck source=../xserver/session.sh
source "$here/../xserver/session.sh"
work=$(mktemp -d)
relay_pid=
# stop_relay: stops the display that closes its reading end, when one runs (before stop_display,
# which waits for every process the test started): the game first, to which it may be blocked
# writing, then the display, with a KILL after 5 s.
stop_relay() {
    local i
    if [[ -n $relay_pid ]]; then
        kill_game
        kill "$relay_pid" 2>/dev/null
        for ((i = 0; i < 50; i++)); do
            kill -0 "$relay_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$relay_pid" 2>/dev/null
        wait "$relay_pid" 2>/dev/null
    fi
    relay_pid=
}
cleanup() {
    stop_relay
    stop_display
    rm -rf "$work"
}
trap cleanup EXIT
SAID="The connection to the display was lost."
# Where the game waits in the kernel (its wchan), for the sentences of a failure.
wchan() { cat "/proc/$GAME_PID/wchan" 2>/dev/null || echo "?"; }
waits_in_poll() { [[ $(wchan) == *poll* ]]; }
# The rest of a shuffle is played out before the game ends: a few seconds, several times that
# on a busy machine (docs/benchmarks.md).
END_LIMIT=30

for moment in "ends at rest" "ends during a shuffle" "closes its reading end during a shuffle" \
    "closes its reading end during a shuffle, the game waiting to write"; do
    echo "# the X server $moment"
    start_xvfb -nolisten tcp || die "no X server to test on"
    export DISPLAY=$XVFB_DISPLAY
    game_display=$DISPLAY
    if [[ $moment == "closes its reading end"* ]]; then
        "$HALF_CLOSED" "/tmp/.X11-unix/X${DISPLAY#:}" >"$work/number" &
        relay_pid=$!
        wait_for 10 grep -q '^[0-9][0-9]*$' "$work/number" ||
            die "the display that closes its reading end did not start within 10 s"
        game_display=:$(<"$work/number")
    fi
    DISPLAY=$game_display "$GAME" 2>"$work/stderr" &
    GAME_PID=$!
    WIN=
    if ! wait_for 15 find_window; then
        fail "$moment: no window within 15 s"
        stop_relay
        stop_round
        continue
    fi
    sleep 0.3
    if [[ $moment == *"during a shuffle"* ]]; then
        xdotool mousemove --window "$WIN" 324 322 click 1
        sleep 0.3
        check "$moment: the shuffle is under way" moving
    fi
    if [[ $moment == *"waiting to write" ]]; then
        # The relay stopped reads nothing: the game's frames fill the connection, and the game
        # waits in poll for room to write. The cut comes while the relay is stopped, and the
        # relay finds it first when let go, before what the game wrote.
        kill -STOP "$relay_pid"
        if ! wait_for 10 waits_in_poll; then
            fail "$moment: the game did not come to wait in poll within 10 s (it waits in $(wchan))"
            kill -CONT "$relay_pid"
            stop_relay
            stop_round
            continue
        fi
        kill -USR1 "$relay_pid"
        kill -CONT "$relay_pid"
    elif [[ -n $relay_pid ]]; then
        kill -USR1 "$relay_pid"
    else
        kill "$XVFB_PID"
        wait "$XVFB_PID" 2>/dev/null
    fi
    # A game still running is told with where it waits: poll, for a game that waits for the
    # display to read or to answer.
    if ! wait_for "$END_LIMIT" game_ended; then
        fail "$moment: the game did not end within $END_LIMIT s (it waits in $(wchan))"
        stop_relay
        stop_round
        continue
    fi
    wait "$GAME_PID"
    EXIT_STATUS=$?
    GAME_PID=
    check "$moment: ends with status 1 ($EXIT_STATUS)" [ "$EXIT_STATUS" = 1 ]
    check "$moment: says the connection was lost, and only that" [ "$(cat "$work/stderr")" = "$SAID" ]
    stop_relay
    stop_round
done
echo "$passes passed, $failures failed"
exit $((failures > 0))
