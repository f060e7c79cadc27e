# Real-window test helpers: a private Xvfb display with openbox, window facts and screenshots.
# Sourced by the real-window tests; every function fails the test with a message on error, and
# every wait has a time limit, so a missing server, window manager or window fails in seconds.

SCREEN_W=1280
SCREEN_H=1024
# The kind of program under test, given by the caller: "qt" (the Qt program, the default) or
# "x11" (the X11 program that speaks the X protocol itself). The scenarios are the same;
# where the two differ by design (icon sizes, Qt's own options and platforms), the tests ask.
IGRA_SIDE=${IGRA_SIDE:-qt}
case $IGRA_SIDE in
qt | x11) ;;
*)
    echo "FAIL: IGRA_SIDE must be qt or x11, not '$IGRA_SIDE'" >&2
    exit 1
    ;;
esac
# Stopped by a signal, a test still runs its exit trap (which stops what it started).
trap 'exit 143' TERM
trap 'exit 130' INT

# What the game says, alone, when it has no display that it can use.
SENTENCE="No display could be opened: start the game from a desktop session."
failures=0
passes=0
XVFB_PIDS=()

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

check() { # check DESCRIPTION COMMAND...: runs the command, counting a failure when it fails
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else fail "$what"; fi
}

# die MESSAGE: fails the test and ends it at once (the exit trap stops the display).
die() {
    fail "$*"
    echo "$passes passed, $failures failed"
    exit 1
}

now_us() { local t=${EPOCHREALTIME//[.,]/}; echo "$t"; }

# wait_for SECONDS COMMAND...: runs the command every 50 ms until it succeeds; fails (status 1)
# once SECONDS have passed without success.
wait_for() {
    local end=$(($(now_us) + $1 * 1000000))
    shift
    until "$@"; do
        (($(now_us) < end)) || return 1
        sleep 0.05
    done
}

# start_xvfb ARGS...: starts an X server of our own on a display number it picks itself
# (-displayfd, so two tests can never share one) and waits until it accepts connections;
# sets XVFB_PID and XVFB_DISPLAY (":N"). Fails when the server has not answered within 10 s.
start_xvfb() {
    local numberfile
    numberfile=$(mktemp)
    # -noreset: the server outlives its last client, so that a probe that connects and leaves
    # before the window manager arrives cannot reset it under the window manager.
    Xvfb -displayfd 3 -noreset -screen 0 "${SCREEN_W}x${SCREEN_H}x24" "$@" 3>"$numberfile" >/dev/null 2>&1 &
    XVFB_PID=$!
    XVFB_PIDS+=("$XVFB_PID")
    if ! wait_for 10 grep -q '^[0-9][0-9]*$' "$numberfile"; then
        rm -f "$numberfile"
        fail "the X server (Xvfb $*) did not start within 10 s"
        return 1
    fi
    XVFB_DISPLAY=:$(<"$numberfile")
    rm -f "$numberfile"
}

# Whether our window manager is running and answering on DISPLAY.
wm_answers() {
    kill -0 "$WM_PID" 2>/dev/null && timeout 2 wmctrl -m >/dev/null 2>&1
}

# probe_managed: whether the probe window (see wm_manages) is in the window manager's client list.
# grep reads a substitution: a pipe into grep -q can end wmctrl early (SIGPIPE, status 141), which
# pipefail would count as the probe's absence.
probe_managed() {
    local clients
    clients=$(timeout 2 wmctrl -lx 2>/dev/null) || return 1
    grep -q ' igra-wm-probe\.' <<<"$clients"
}

# wm_manages SECONDS: waits until the window manager on DISPLAY manages new windows, then returns
# with the screen as it was. A window manager answers (wm_answers) before it handles map requests:
# a window mapped in that gap can stay unmapped until some other event reaches the window manager,
# which in a test never comes. So a probe window (xmessage) is opened and must be taken into
# _NET_CLIENT_LIST, the proof that the window manager handled its map request; the probe is then
# closed and waited out of the list. Fails (status 1) after SECONDS.
wm_manages() {
    local seconds=$1 probe status=0
    xmessage -name igra-wm-probe -geometry +0+0 probe >/dev/null 2>&1 &
    probe=$!
    wait_for "$seconds" probe_managed || status=1
    kill "$probe" 2>/dev/null
    wait "$probe" 2>/dev/null
    ((status == 0)) && wait_for "$seconds" eval '! probe_managed' || status=1
    return "$status"
}

# start_openbox: starts openbox on DISPLAY (sets WM_PID) and waits until it manages windows: first
# until it has run its start-up command (what it does once it has finished starting), then until it
# has taken in a probe window (wm_manages). Fails (status 1) with a sentence after 10 s each.
start_openbox() {
    local started
    started=$(mktemp -u)
    openbox --startup "touch $started" >/dev/null 2>&1 &
    WM_PID=$!
    if ! wait_for 10 test -e "$started"; then
        fail "the window manager (openbox) did not finish starting within 10 s"
        return 1
    fi
    rm -f "$started"
    wm_manages 10 || { fail "the window manager (openbox) did not manage a probe window within 10 s"; return 1; }
}

# require_wm: ends the test at once when the window manager is gone.
require_wm() {
    wm_answers || die "the window manager (openbox) is gone or does not answer"
}

start_display() {
    trap end_session EXIT
    start_xvfb -nolisten tcp || die "no X server to test on"
    export DISPLAY=$XVFB_DISPLAY
    timeout 5 xdpyinfo >/dev/null 2>&1 || die "the X server on $DISPLAY does not answer"
    start_openbox || die "no window manager to test with"
}

stop_display() {
    [[ -n "${GAME_PID:-}" ]] && kill "$GAME_PID" 2>/dev/null
    [[ -n "${WM_PID:-}" ]] && kill "$WM_PID" 2>/dev/null
    for pid in "${XVFB_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
}

# end_session: stops the display and removes the test's folder ($work, when it has one).
end_session() {
    stop_display
    [[ -z ${work:-} ]] || rm -rf "$work"
}

# Kills the game (when it runs) after a failed wait.
kill_game() {
    [[ -n "${GAME_PID:-}" ]] && kill -9 "$GAME_PID" 2>/dev/null && wait "$GAME_PID" 2>/dev/null
    GAME_PID=
}

# stop_round: ends a round of a test that starts an X server for each round, whether the round
# passed or failed: the game (when it still runs) and the round's servers are stopped, so that
# the next round starts with nothing of this one.
stop_round() {
    kill_game
    stop_display
    XVFB_PIDS=()
}

find_window() {
    WIN=$(xdotool search --onlyvisible --classname '^igra$' 2>/dev/null | head -n 1)
    [[ -n $WIN ]]
}

framed() { [[ -n $(frame_extents) ]]; }

# Whether the game's window is there (sets WIN), or the game has ended (no window will come).
window_or_end() { find_window || game_ended; }

# start_game [COMMAND...]: starts the game (the command given, or $GAME) and waits for its
# window, framed and placed; sets GAME_PID and WIN.
start_game() {
    require_wm
    if (($#)); then "$@" & else "$GAME" & fi
    GAME_PID=$!
    WIN=
    if ! wait_for 15 window_or_end || [[ -z $WIN ]]; then
        if game_ended; then
            fail "the game ended before its window appeared"
        else
            fail "the game's window did not appear within 15 s"
        fi
        kill_game
        return 1
    fi
    # Wait until the window manager has framed it and it is placed for good.
    if ! wait_for 10 framed; then
        wm_answers || fail "the window manager (openbox) is gone"
        fail "the window manager did not frame the game's window within 10 s"
        kill_game
        return 1
    fi
    sleep 0.3
}

# set_dpi DPI: the desktop's scale as X clients read it, the X resource Xft.dpi on the root
# window (96 is 1x, 120 is 1.25x, 192 is 2x); with no argument, the resources are removed.
set_dpi() {
    command -v xrdb >/dev/null || die "xrdb is missing (x11-xserver-utils; scripts/install-deps --test)"
    if (($#)); then
        echo "Xft.dpi: $1" | xrdb -merge
    else
        xprop -root -remove RESOURCE_MANAGER
    fi
}

# Closes the game's window with its close box (through the window manager).
close_window() {
    require_wm
    wmctrl -i -c "$WIN"
}

# property NAME FORMAT FIELDS: prints the window's property NAME as the words FIELDS (xprop's
# "$0 $1 ..." notation) in FORMAT (xprop's "32c", "8s", ...), on one line; prints nothing when the
# window lacks the property. Text comes as UTF-8 whatever the caller's locale.
property() {
    LC_ALL=C.UTF-8 xprop -id "$WIN" -notype -f "$1" "$2" " $3\n" "$1" 2>/dev/null | sed -n "s/^$1 //p"
}

frame_extents() { # left right top bottom
    # shellcheck disable=SC2016 # xprop's own "$N" notation
    property _NET_FRAME_EXTENTS 32c '$0 $1 $2 $3'
}

# The client area's x, y (on the screen), width and height, from the header of an X window dump
# (XWDFileHeader: window_width, window_height, window_x, window_y, 32-bit big-endian words from
# byte 80 on), which holds them whatever the window manager's frame.
geometry() {
    xwd -silent -id "$WIN" 2>/dev/null | { od -An -td4 --endian=big -j80 -N16; cat >/dev/null; } | xargs
}

client_origin() { # absolute x y of the client area
    local w h x y
    read -r w h x y <<<"$(geometry)"
    [[ -n $y ]] && echo "$x $y"
}

client_size() {
    local w h x y
    read -r w h x y <<<"$(geometry)"
    [[ -n $h ]] && echo "${w}x$h"
}

# Saves the client area to FILE (PNG).
shot() {
    xwd -silent -id "$WIN" | convert xwd:- "$1"
}

# A digest of the client area, to see whether anything moved; prints nothing once the window
# is gone.
digest() {
    local dump
    dump=$(xwd -silent -id "$WIN" 2>/dev/null | base64 -w0) && [[ -n $dump ]] && md5sum <<<"$dump" | cut -c1-32
}

# Whether the picture changes within a second (the window is on screen and something moves).
moving() {
    local before now
    before=$(digest) || return 1
    for _ in $(seq 20); do
        sleep 0.05
        now=$(digest) || return 1
        [[ $now != "$before" ]] && return 0
    done
    return 1
}

# Prints "r,g,b" for each client point "x,y" given, one a line.
pixels() {
    local file=$1
    shift
    local format=""
    for point in "$@"; do
        format+="%[fx:int(255*p{$point}.r)],%[fx:int(255*p{$point}.g)],%[fx:int(255*p{$point}.b)]\n"
    done
    convert "$file" -format "$format" info:
}

# Client points of the board.
coin_centres=(118,206 320,170 520,210)       # the three coins' middles
home_hats=(118,100 320,64 520,104)           # hats at home (31,47) (233,11) (433,51), their middles
lowered_hats=(118,210 320,174 520,214)       # hats lowered over the coins
lifted_hats=(118,90 320,54 520,94)           # hats lifted, 10 pixels above home
start_button=324,322

# check_one_coin WHAT INDEX...: checks that exactly one of the sampled pixels p[INDEX] is a
# coin's gold.
check_one_coin() {
    local what=$1 i gold=0
    shift
    for i in "$@"; do is_gold "${p[$i]}" && gold=$((gold + 1)); done
    check "$what ($gold)" [ $gold -eq 1 ]
}

# check_dealt FILE: the dealt board in a picture of the client area: white ground, exactly one
# coin in view, the three hats at home, the Start button. Leaves the colours read in `p`.
check_dealt() {
    mapfile -t p < <(pixels "$1" 5,5 650,340 "${coin_centres[@]}" "${home_hats[@]}" $start_button)
    check "white ground" is_white "${p[0]}"
    check "white ground in the far corner" is_white "${p[1]}"
    check_one_coin "exactly one coin in view" 2 3 4
    for i in 5 6 7; do check "hat $((i - 4)) at home" is_dark "${p[$i]}"; done
    check "Start button shown" is_red "${p[8]}"
}

# check_shuffled FILE: the board after a shuffle: hats lowered over the coins, no coin in view,
# Start hidden.
check_shuffled() {
    mapfile -t p < <(pixels "$1" "${coin_centres[@]}" "${lowered_hats[@]}" $start_button)
    for i in 0 1 2; do check "no coin in view under lowered hat $((i + 1))" is_dark "${p[$i]}"; done
    for i in 3 4 5; do check "hat $((i - 2)) lowered" is_dark "${p[$i]}"; done
    check "Start hidden during the guess" is_white "${p[6]}"
}

# check_revealed FILE: the board after a reveal: all hats lifted, one coin in view, Start back.
check_revealed() {
    mapfile -t p < <(pixels "$1" "${coin_centres[@]}" "${lifted_hats[@]}" $start_button)
    check_one_coin "exactly one coin in view after the reveal" 0 1 2
    for i in 3 4 5; do check "hat $((i - 2)) lifted" is_dark "${p[$i]}"; done
    check "Start back after the reveal" is_red "${p[6]}"
}

# finish_turn DIR [START]: once the shuffle has come to rest (its time since START, a now_us
# reading, printed when given), checks the shuffled board, guesses the middle hat, and once the
# reveal has come to rest checks the revealed board; the pictures are saved in DIR.
finish_turn() {
    wait_still
    [[ -n ${2:-} ]] && echo "shuffle took $((($(now_us) - $2) / 1000)) ms (with one second of stillness)"
    shot "$1/shuffled.png"
    check_shuffled "$1/shuffled.png"
    click_at 320 174 # guess the middle hat
    wait_still
    shot "$1/revealed.png"
    check_revealed "$1/revealed.png"
}

is_white() { IFS=, read -r r g b <<<"$1"; ((r >= 245 && g >= 245 && b >= 245)); }
is_gold() { IFS=, read -r r g b <<<"$1"; ((r > g && g > b && r - b > 60 && r > 120)); }
is_dark() { IFS=, read -r r g b <<<"$1"; ((r < 150 && g < 150 && b < 160)); }
is_red() { IFS=, read -r r g b <<<"$1"; ((r > 140 && g < 150 && r - g > 60)); }

# Waits until the picture has stayed the same for a second (all motions over); fails after 30 s.
wait_still() {
    local last="" same=0 end=$(($(now_us) + 30000000))
    while (($(now_us) < end)); do
        local now
        now=$(digest)
        if [[ $now == "$last" ]]; then same=$((same + 1)); else same=0; fi
        last=$now
        ((same >= 20)) && return 0
        sleep 0.05
    done
    fail "the window never came to rest within 30 s"
    return 1
}

click_at() { # client x y
    read -r ox oy <<<"$(client_origin)"
    xdotool mousemove $((ox + $1)) $((oy + $2)) click 1
}

game_ended() { ! kill -0 "$GAME_PID" 2>/dev/null; }

# wait_exit [SECONDS]: waits (at most SECONDS, 30 by default) for the game to end; sets
# EXIT_STATUS. A game still running then is killed and the test fails.
wait_exit() {
    local seconds=${1:-30}
    EXIT_STATUS=0
    if ! wait_for "$seconds" game_ended; then
        fail "the game did not end within $seconds s"
        kill_game
        EXIT_STATUS=killed
        return 1
    fi
    wait "$GAME_PID" || EXIT_STATUS=$?
    GAME_PID=
}
