# Real-window test helpers: a private Xvfb display with openbox, window facts and screenshots.
# Sourced by the real-window tests; every function fails the test with a message on error.

SCREEN_W=1280
SCREEN_H=1024
failures=0
passes=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

check() { # check DESCRIPTION COMMAND...: runs the command, counting a failure when it fails
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else fail "$what"; fi
}

start_display() {
    local n=90
    while [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done
    export DISPLAY=:$n
    Xvfb "$DISPLAY" -screen 0 ${SCREEN_W}x${SCREEN_H}x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
    openbox >/dev/null 2>&1 &
    WM_PID=$!
    for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.05; done
    trap stop_display EXIT
}

stop_display() {
    [[ -n "${GAME_PID:-}" ]] && kill "$GAME_PID" 2>/dev/null
    kill "$WM_PID" "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
}

# Starts the game and waits for its window; sets GAME_PID and WIN.
start_game() {
    "$GAME" &
    GAME_PID=$!
    WIN=
    for _ in $(seq 200); do
        WIN=$(xdotool search --onlyvisible --classname '^igra$' 2>/dev/null | head -n 1) && [[ -n $WIN ]] && break
        sleep 0.05
    done
    [[ -n $WIN ]] || { fail "the game's window did not appear"; return 1; }
    # Wait until the window manager has framed it and it is placed for good.
    for _ in $(seq 100); do
        [[ -n $(frame_extents) ]] && break
        sleep 0.05
    done
    sleep 0.3
}

frame_extents() { # left right top bottom
    xprop -id "$WIN" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= \([0-9, ]*\)$/\1/p' | tr -d ,
}

client_origin() { # absolute x y of the client area
    xwininfo -id "$WIN" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}

client_size() {
    xwininfo -id "$WIN" | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w "x" h}'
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

is_white() { IFS=, read -r r g b <<<"$1"; ((r >= 245 && g >= 245 && b >= 245)); }
is_gold() { IFS=, read -r r g b <<<"$1"; ((r > g && g > b && r - b > 60 && r > 120)); }
is_dark() { IFS=, read -r r g b <<<"$1"; ((r < 150 && g < 150 && b < 160)); }
is_red() { IFS=, read -r r g b <<<"$1"; ((r > 140 && g < 150 && r - g > 60)); }

# Waits until the picture has stayed the same for a second (all motions over); fails after 30 s.
wait_still() {
    local last="" same=0
    for _ in $(seq 600); do
        local now
        now=$(digest)
        if [[ $now == "$last" ]]; then same=$((same + 1)); else same=0; fi
        last=$now
        ((same >= 20)) && return 0
        sleep 0.05
    done
    fail "the window never came to rest"
    return 1
}

click_at() { # client x y
    read -r ox oy <<<"$(client_origin)"
    xdotool mousemove $((ox + $1)) $((oy + $2)) click 1
}

# Waits for the game to end; sets EXIT_STATUS.
wait_exit() {
    EXIT_STATUS=0
    wait "$GAME_PID" || EXIT_STATUS=$?
    GAME_PID=
}
