#!/usr/bin/env bash
# The X11 program draws right in every true-colour depth an X server may offer: 16 bits
# (5-6-5, as some VNC servers and old cards run), 24 (the usual, whose pixels it sends as they are
# composed) and 30 (10 bits a channel); and where the root window is not true colour (direct
# colour), in a true-colour visual of its own with its own colour map. On a server of each kind,
# with no window manager: the window's depth and visual, and the dealt board's colours (the white
# ground, one coin, three hats, the red Start button). A server with no true-colour visual of a
# depth it draws in (8 bits, a pseudo-colour root) gets the one sentence and status 1.
# Usage: test_depths.sh PATH/TO/igra
set -uo pipefail
GAME=$1
here=$(dirname "$0")
# shellcheck source=../xserver/session.sh
source "$here/../xserver/session.sh"
work=$(mktemp -d)
cleanup() {
    stop_display
    rm -rf "$work"
}
trap cleanup EXIT

# Each case: its name, the server's screen and further options, the root window's visual class,
# and the window's depth (none: no window, the sentence).
cases=(
    "depth 16|800x600x16||TrueColor|16"
    "depth 24|800x600x24||TrueColor|24"
    "depth 30|800x600x30||TrueColor|30"
    "depth 24 on a direct-colour root|800x600x24|-cc 5|DirectColor|24"
    "depth 8 on a pseudo-colour root|800x600x8||PseudoColor|"
)
SCREEN_W=800 SCREEN_H=600
for case in "${cases[@]}"; do
    IFS='|' read -r name screen options root depth <<<"$case"
    echo "# $name"
    # shellcheck disable=SC2086 # the options are words
    start_xvfb -nolisten tcp -screen 0 "$screen" $options || die "no X server ($name) to test on"
    export DISPLAY=$XVFB_DISPLAY
    check "$name: the root window's visual is $root" \
        [ "$(xwininfo -root | sed -n 's/^ *Visual Class: *//p')" = "$root" ]
    "$GAME" 2>"$work/stderr" &
    GAME_PID=$!
    if [[ -z $depth ]]; then
        wait_exit 10
        check "$name: ends with status 1" [ "$EXIT_STATUS" = 1 ]
        check "$name: says it has no display it can use, and only that" \
            [ "$(cat "$work/stderr")" = "$SENTENCE" ]
        stop_round
        continue
    fi
    WIN=
    if ! wait_for 15 find_window; then
        fail "$name: no window within 15 s"
        stop_round
        continue
    fi
    window=$(xwininfo -id "$WIN")
    check "$name: the window has depth $depth" [ "$(sed -n 's/^ *Depth: *//p' <<<"$window")" = "$depth" ]
    check "$name: the window is true colour" \
        [ "$(sed -n 's/^ *Visual Class: *//p' <<<"$window")" = TrueColor ]
    if wait_still; then
        shot "$work/dealt.png"
        check_dealt "$work/dealt.png"
    fi
    check "$name: nothing said" [ ! -s "$work/stderr" ]
    stop_round
done
echo "$passes passed, $failures failed"
exit $((failures > 0))
