#!/usr/bin/env bash
# Start-up test: one table of displays. Those that cannot be used give one sentence and status 1
# (no abort, nothing else of Qt's); those that work open the window, which then closes cleanly.
# Usage: [IGRA_SIDE=qt|x11] test_startup.sh PATH/TO/igra   (the Qt program, or the X11 one)
set -uo pipefail
GAME=$1
here=$(dirname "$0")
# shellcheck source=session.sh
source "$here/session.sh"
work=$(mktemp -d)
mkdir -m 700 "$work/xdg"
# The server's reason for a refusal, which the X library prints, comes before the sentence.
REFUSED_LINE="Authorization required, but no authorization protocol specified"

cleanup() {
    [[ -n ${guard_pid:-} ]] && kill "$guard_pid" 2>/dev/null
    stop_display
    if [[ -n ${stale:-} && $(cat "/tmp/.X${stale#:}-lock" 2>/dev/null) -eq ${guard_pid:-0} ]]; then
        rm -f "/tmp/.X11-unix/X${stale#:}" "/tmp/.X${stale#:}-lock"
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# An X server reachable only through its abstract socket and over TCP (as a display forwarded
# by ssh is), with a window manager to close the game's window the way a player does.
start_xvfb -listen tcp -nolisten unix || die "no X server to test on"
abstract=$XVFB_DISPLAY
DISPLAY=$abstract start_openbox || die "no window manager to test with"
check "the abstract-only server $abstract has no socket file" [ ! -e "/tmp/.X11-unix/X${abstract#:}" ]

# An X server that refuses every client without its cookie.
xauth -f "$work/server-cookies" add :0 . "$(mcookie)" 2>/dev/null
start_xvfb -nolisten tcp -auth "$work/server-cookies" || die "no X server to test on"
refusing=$XVFB_DISPLAY

# The socket file of an X server killed with SIGKILL. Its lock file is given a live process of
# ours, so that no other server takes the number while the test uses it.
start_xvfb -nolisten tcp || die "no X server to test on"
stale=$XVFB_DISPLAY
sleep 600 >/dev/null 2>&1 &
guard_pid=$!
kill -9 "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null
printf '%10d\n' "$guard_pid" >"/tmp/.X${stale#:}-lock"
check "the killed server left its socket file" [ -S "/tmp/.X11-unix/X${stale#:}" ]

# A TCP display number where nothing listens.
tcp=$((RANDOM % 1000 + 5000))
while timeout 1 bash -c "exec 3<>/dev/tcp/127.0.0.1/$((6000 + tcp))" 2>/dev/null; do tcp=$((tcp + 1)); done

# run_game ENV... -- ARGS...: runs the game with WAYLAND_DISPLAY, DISPLAY, QT_QPA_PLATFORM and
# XDG_SESSION_TYPE unset unless given, a private runtime folder and no X cookies; its error
# stream goes to $work/stderr. Starts it in the background (sets GAME_PID).
run_game() {
    local environment=()
    while [[ $1 != -- ]]; do environment+=("$1"); shift; done
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
        XDG_RUNTIME_DIR="$work/xdg" XAUTHORITY="$work/no-cookies" "${environment[@]}" \
        "$GAME" "$@" >/dev/null 2>"$work/stderr" &
    GAME_PID=$!
}

# unusable NAME EXPECTED_LIBRARY_LINE ENV... -- ARGS...: the game ends within 10 s with status 1,
# and its error stream is the library's line (when one is expected) followed by our sentence.
unusable() {
    local name=$1 library=$2 expected
    shift 2
    run_game "$@"
    if ! wait_for 10 game_ended; then
        fail "$name: the game was still running after 10 s"
        kill_game
        return
    fi
    wait "$GAME_PID"
    local status=$?
    GAME_PID=
    expected=$SENTENCE
    [[ -n $library ]] && expected=$library$'\n'$SENTENCE
    echo "$name: status $status, $(wc -l <"$work/stderr") line(s) on stderr"
    check "$name: status 1" [ "$status" = 1 ]
    check "$name: one sentence says no display could be opened" [ "$(cat "$work/stderr")" = "$expected" ]
    [[ $(cat "$work/stderr") == "$expected" ]] || sed 's/^/    its error stream: /' "$work/stderr" >&2
}

# working NAME DISPLAY SAYS ENV... -- ARGS...: the game's window (class igra) appears on DISPLAY
# within 15 s; closed with its close box, the game ends with status 0. Its error stream holds
# nothing of a failed connection, and matches SAYS (an extended regular expression), or is
# empty when SAYS is.
working() {
    local name=$1 display=$2 says=$3
    shift 3
    run_game "$@"
    if ! DISPLAY=$display wait_for 15 find_window; then
        fail "$name: the game's window did not appear within 15 s"
        kill_game
        return
    fi
    echo "$name: window $WIN"
    DISPLAY=$display close_window
    wait_exit || return
    check "$name: ends with status 0 after its window is closed" [ "$EXIT_STATUS" = 0 ]
    if [[ -z $says ]]; then
        check "$name: prints nothing" [ ! -s "$work/stderr" ]
    else
        check "$name: passes on what start-up said" grep -Eq "$says" "$work/stderr"
        check "$name: says nothing of the failed connection" \
            bash -c '! grep -Eq "Could not load|could not connect|wl_display" "$1"' - "$work/stderr"
    fi
}

echo "# displays that cannot be used"
unusable "DISPLAY unset, no Wayland" "" --
unusable "DISPLAY empty" "" DISPLAY= --
unusable "DISPLAY on TCP with no server (localhost:$tcp)" "" DISPLAY="localhost:$tcp" --
unusable "DISPLAY not a display name" "" DISPLAY="not a display" --
unusable "stale socket of a killed X server ($stale)" "" DISPLAY="$stale" --
unusable "X server refusing the connection ($refusing)" "$REFUSED_LINE" DISPLAY="$refusing" --
unusable "WAYLAND_DISPLAY naming no socket" "" WAYLAND_DISPLAY=no-such-socket --
unusable "-display naming no server" "" -- -display "localhost:$tcp"

echo "# displays that work"
working "X server on its abstract socket only" "$abstract" "" DISPLAY="$abstract" --
working "X server over TCP (localhost${abstract})" "$abstract" "" DISPLAY="localhost$abstract" --
working "WAYLAND_DISPLAY naming no socket, a working X display" "$abstract" "" \
    WAYLAND_DISPLAY=no-such-socket DISPLAY="$abstract" --
working "-display with DISPLAY unset" "$abstract" "" -- -display "$abstract"

# Qt's own command-line options, platforms and log.
if [[ $IGRA_SIDE == qt ]]; then
    working "-platform xcb -display with DISPLAY unset" "$abstract" "" -- -platform xcb -display "$abstract"
    working "WAYLAND_DISPLAY naming no socket, Qt's plugin log on" "$abstract" 'Attempting to load Qt platform plugin "xcb"' \
        WAYLAND_DISPLAY=no-such-socket DISPLAY="$abstract" QT_LOGGING_RULES=qt.qpa.plugin=true --

    # Offscreen there is no window to see: the game runs and waits for events, quietly.
    run_game -- -platform offscreen
    sleep 2
    check "-platform offscreen with DISPLAY unset: still running after 2 s" kill -0 "$GAME_PID"
    check "-platform offscreen with DISPLAY unset: prints nothing" [ ! -s "$work/stderr" ]
    kill_game
fi

echo "$passes passed, $failures failed"
exit $((failures > 0))
