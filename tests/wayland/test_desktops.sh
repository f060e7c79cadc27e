#!/usr/bin/env bash
# The window system the game chooses, and the title bar it gets, on the desktops it meets:
# GNOME's mutter with Xwayland (an X11 window, centred, in mutter's frame), the same with
# Wayland forced (native), sway as an ordinary user (native, the title bar drawn by sway),
# weston without Xwayland (Qt's title bar: its maximise button leaves the game playable), and a
# bare X server with no session bus (no process outlives the game, nothing written under HOME).
# The X11 program (IGRA_SIDE=x11) speaks X only: under mutter, sway and weston it opens its
# window through their Xwayland; on weston without Xwayland it gives the sentence and status 1.
# Usage: [IGRA_SIDE=qt|x11] test_desktops.sh PATH/TO/igra [CASE...]
#        (cases: mutter mutter-wayland sway weston nobus; mutter-wayland is the Qt program's only)
set -uo pipefail
GAME=$1
shift
here=$(dirname "$0")
# shellcheck source=../xserver/session.sh
source "$here/../xserver/session.sh"
work=$(mktemp -d)
chmod 755 "$work"
ID=io.github.igra_game.Igra
PIDS=()

cleanup() {
    kill_game
    # Whatever the game may have started (a bus daemon) goes too: it has the game's HOME.
    grep -lsF "HOME=$work/home" /proc/[0-9]*/environ | cut -d/ -f3 | xargs -r kill 2>/dev/null
    # The compositors and every process they started: mutter itself and the session bus's
    # daemon (killing dbus-run-session does not end them), the Xwayland servers (which take
    # their display sockets with them).
    local all=()
    for pid in "${PIDS[@]}"; do
        all+=("$pid")
        mapfile -t -O "${#all[@]}" all < <(descendants "$pid")
    done
    PIDS=("${all[@]}")
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    gone() { for pid in "${PIDS[@]}"; do kill -0 "$pid" 2>/dev/null && return 1; done; return 0; }
    wait_for 5 gone || for pid in "${PIDS[@]}"; do kill -9 "$pid" 2>/dev/null; done
    # A compositor that did not tidy up leaves its X display's lock and socket behind, which
    # would mislead the next X server started here.
    local number owner
    while read -r number owner; do
        for pid in "${PIDS[@]}"; do
            if [[ $owner == "$pid" ]] && ! kill -0 "$pid" 2>/dev/null; then
                rm -f "/tmp/.X$number-lock" "/tmp/.X11-unix/X$number"
            fi
        done
    done < <(x_locks)
    stop_display
    wait 2>/dev/null
    [[ -n ${IGRA_KEEP:-} ]] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# descendants PID: the processes PID started, and theirs, all the way down.
descendants() {
    local child
    for child in $(pgrep -P "$1"); do
        echo "$child"
        descendants "$child"
    done
}

# new_runtime NAME [USER]: a fresh private runtime folder, owned by USER when given.
new_runtime() {
    local dir=$work/$1
    mkdir -m 700 "$dir"
    [[ -n ${2:-} ]] && chown "$2" "$dir"
    echo "$dir"
}

# x_locks: "NUMBER PID" for each X display's lock file, lowest number first.
x_locks() {
    local lock number
    for lock in /tmp/.X*-lock; do
        [[ -r $lock ]] || continue
        number=${lock#/tmp/.X}
        echo "${number%-lock} $(tr -d ' \n\000' <"$lock")"
    done | sort -n
}

# x_display_of PID: the lowest X display whose lock file names PID (a compositor's own
# Xwayland display; the next one up serves its own helpers).
x_display_of() {
    local number
    number=$(x_locks | awk -v pid="$1" '$2 == pid {print $1; exit}')
    [[ -n $number ]] && echo ":$number"
}

# sanitizer_env [LSAN_OPTIONS]: the sanitizers' settings of this run, as NAME=VALUE words for
# `env -i`, the leak checker's replaced by the argument when one is given.
sanitizer_env() {
    local name lsan=${1:-${LSAN_OPTIONS:-}}
    for name in ASAN_OPTIONS UBSAN_OPTIONS; do
        [[ -n ${!name:-} ]] && echo "$name=${!name}"
    done
    [[ -n $lsan ]] && echo "LSAN_OPTIONS=$lsan"
    return 0
}

# Whether the protocol log shows the game's toplevel with the application id.
native_window() { grep -Eq "xdg_toplevel[@#][0-9]+\.set_app_id\(\"$ID\"\)" "$1"; }

game_alive() { kill -0 "$GAME_PID" 2>/dev/null; }

# ---- GNOME's compositor, headless, with Xwayland.
start_mutter() {
    MUTTER_RUNTIME=$(new_runtime mutter)
    XDG_RUNTIME_DIR=$MUTTER_RUNTIME dbus-run-session -- mutter --headless --wayland \
        --wayland-display=igra-mutter --virtual-monitor 1280x800 >"$work/mutter.log" 2>&1 &
    MUTTER_PID=$!
    PIDS+=("$MUTTER_PID")
    mutter_up() {
        local pid
        pid=$(pgrep -P "$MUTTER_PID" -x mutter | head -n 1)
        [[ -n $pid ]] && PIDS+=("$pid")
        [[ -S $MUTTER_RUNTIME/igra-mutter && -n $pid ]] &&
            MUTTER_X=$(x_display_of "$pid") && compgen -G "$MUTTER_RUNTIME/.mutter-Xwaylandauth.*" >/dev/null
    }
    if ! wait_for 20 mutter_up; then
        tail -n 5 "$work/mutter.log" >&2
        fail "mutter (headless, with Xwayland) did not come up within 20 s"
        return 1
    fi
    MUTTER_AUTH=$(compgen -G "$MUTTER_RUNTIME/.mutter-Xwaylandauth.*" | head -n 1)
    # Its X display is there before mutter manages X windows on it.
    if ! DISPLAY=$MUTTER_X XAUTHORITY=$MUTTER_AUTH wm_manages 20; then
        fail "mutter did not manage a probe window on its Xwayland ($MUTTER_X) within 20 s"
        return 1
    fi
}

case_mutter() {
    echo "# mutter with Xwayland: an X11 window, centred, in mutter's frame"
    start_mutter || return
    local log=$work/mutter-game.log
    env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$MUTTER_RUNTIME" WAYLAND_DISPLAY=igra-mutter \
        DISPLAY="$MUTTER_X" XAUTHORITY="$MUTTER_AUTH" WAYLAND_DEBUG=1 "$GAME" >/dev/null 2>"$log" &
    GAME_PID=$!
    export DISPLAY=$MUTTER_X XAUTHORITY=$MUTTER_AUTH
    if ! wait_for 15 find_window; then
        fail "no X11 window of the game appeared on mutter's Xwayland ($MUTTER_X) within 15 s"
        kill_game
        return
    fi
    if [[ $IGRA_SIDE == qt ]]; then
        check "the game asked the compositor and made no Wayland window" \
            bash -c "grep -q 'wl_registry' '$log' && ! grep -Eq 'get_toplevel\(' '$log'"
    else
        check "nothing printed (no Wayland connection logged)" [ ! -s "$log" ]
    fi
    wait_for 10 framed || fail "mutter did not frame the window within 10 s"
    sleep 0.5
    local extents x y w h left right top bottom screen
    read -r left right top bottom <<<"$(frame_extents)"
    read -r w h x y <<<"$(geometry)"
    screen=$(xdotool getdisplaygeometry | tr ' ' x)
    echo "client ${w}x${h}+$x+$y, frame $left $right $top $bottom, screen $screen"
    check "client area 656x347" [ "${w}x${h}" = 656x347 ]
    check "a title bar from mutter" [ "${top:-0}" -gt 0 ]
    local outer_x=$((x - left)) outer_y=$((y - top)) outer_w=$((w + left + right)) outer_h=$((h + top + bottom))
    check "centred across" [ $((outer_x - (${screen%x*} - outer_w) / 2)) -eq 0 ]
    check "centred down" [ $((outer_y - (${screen#*x} - outer_h) / 2)) -eq 0 ]
    local actions
    # shellcheck disable=SC2016 # xprop's own "$N" notation
    actions=$(property _NET_WM_ALLOWED_ACTIONS 32a '$0+')
    echo "allowed actions: $actions"
    check "the close action offered" grep -q '_NET_WM_ACTION_CLOSE' <<<"$actions"
    check "no maximise action offered" bash -c "! grep -q MAXIMIZE <<<'$actions'"
    wmctrl -i -c "$WIN"
    wait_exit
    check "exit status 0 after the close box" [ "$EXIT_STATUS" = 0 ]
    unset DISPLAY XAUTHORITY
}

case_mutter_wayland() {
    echo "# mutter with QT_QPA_PLATFORM=wayland: a native window"
    [[ -n ${MUTTER_PID:-} ]] || start_mutter || return
    local log=$work/mutter-wayland.log
    XDG_RUNTIME_DIR="$MUTTER_RUNTIME" WAYLAND_DISPLAY=igra-mutter DISPLAY="$MUTTER_X" \
        XAUTHORITY="$MUTTER_AUTH" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=1 "$GAME" >/dev/null 2>"$log" &
    GAME_PID=$!
    wait_for 15 native_window "$log" || fail "no native Wayland window within 15 s"
    check "a native Wayland window with the application id" native_window "$log"
    check "no X11 window" bash -c "! DISPLAY=$MUTTER_X XAUTHORITY=$MUTTER_AUTH xdotool search --classname '^igra$'"
    check "still running" game_alive
    kill_game
}

# ---- sway, as an ordinary user (it refuses to run as root).
case_sway() {
    if [[ $IGRA_SIDE == qt ]]; then
        echo "# sway: a native window with sway's title bar"
    else
        echo "# sway: an X11 window through Xwayland with sway's title bar"
    fi
    local user=() owner=
    if [[ $(id -u) -eq 0 ]]; then
        user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        owner=65534:65534
    fi
    local runtime game=$work/igra
    runtime=$(new_runtime sway "$owner")
    cp "$GAME" "$game"
    printf 'output HEADLESS-1 resolution 1280x800\n' >"$work/sway.conf"
    chmod 644 "$work/sway.conf"
    "${user[@]}" env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
    local sway=$!
    PIDS+=("$sway")
    sway_up() { compgen -G "$runtime/sway-ipc.*.sock" >/dev/null && compgen -G "$runtime/wayland-*.lock" >/dev/null; }
    if ! wait_for 15 sway_up; then
        tail -n 5 "$work/sway.log" >&2
        fail "sway (headless) did not come up within 15 s"
        return
    fi
    local socket ipc xdisplay
    socket=$(basename "$(compgen -G "$runtime/wayland-*.lock" | head -n 1)" .lock)
    ipc=$(compgen -G "$runtime/sway-ipc.*.sock" | head -n 1)
    # Its Xwayland display too, so that the game has both to choose from.
    sway_x() { xdisplay=$(x_display_of "$sway"); }
    wait_for 5 sway_x || echo "sway offers no X display"
    [[ $IGRA_SIDE == qt || -n $xdisplay ]] || { fail "sway offers no X display for the game"; return; }
    echo "sway: Wayland $socket, X ${xdisplay:-none}"
    local log=$work/sway-game.log lsan=${LSAN_OPTIONS:-} supp
    # The sanitized game, run as another user, reads its suppressions from a copy it can read.
    if [[ $lsan == *suppressions=* ]]; then
        supp=${lsan#*suppressions=}
        supp=${supp%%:*}
        cp "$supp" "$work/lsan.supp" && chmod 644 "$work/lsan.supp"
        lsan=${lsan/"$supp"/"$work/lsan.supp"}
    fi
    local sanitizers
    mapfile -t sanitizers < <(sanitizer_env "$lsan")
    "${user[@]}" env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
        WAYLAND_DISPLAY="$socket" DISPLAY="$xdisplay" WAYLAND_DEBUG=1 "${sanitizers[@]}" \
        "$game" >/dev/null 2>"$log" &
    GAME_PID=$!
    # The game's view in sway's tree: a Wayland one has the application id, an X11 one (through
    # Xwayland) the class.
    view() {
        "${user[@]}" swaymsg -s "$ipc" -r -t get_tree | jq -c --arg id "$ID" '.. | objects
            | select(.app_id? == $id or .window_properties?.instance? == "igra")
            | {shell, border, w: .window_rect.width, h: .window_rect.height, deco: .deco_rect.height}'
    }
    decorated() { jq -e '.border == "normal" and .deco > 0' <<<"${1:-null}" >/dev/null; }
    # sway puts its title bar on once the window has asked for it: wait for that.
    decorated_view() { decorated "$(view)"; }
    wait_for 15 decorated_view
    local seen
    seen=$(view)
    echo "sway's tree: ${seen:-no window with app_id $ID or class igra}"
    if [[ $IGRA_SIDE == qt ]]; then
        check "a native xdg-shell window with the application id" grep -q '"shell":"xdg_shell"' <<<"$seen"
    else
        check "an X11 window through Xwayland" grep -q '"shell":"xwayland"' <<<"$seen"
    fi
    check "client area 656x347" grep -q '"w":656,"h":347' <<<"$seen"
    check "sway draws the title bar" decorated "$seen"
    if [[ $IGRA_SIDE == qt ]]; then
        check "the compositor was asked to decorate (server-side mode)" \
            grep -Eq 'zxdg_toplevel_decoration_v1[@#][0-9]+\.configure\(2\)' "$log"
        kill_game
    else
        # sway's close command, as its close binding gives it: the game ends with status 0.
        "${user[@]}" swaymsg -s "$ipc" '[instance="^igra$"] kill' >/dev/null
        wait_exit
        check "exit status 0 after sway closed the window" [ "$EXIT_STATUS" = 0 ]
        check "nothing printed" [ ! -s "$log" ]
    fi
}

# ---- weston in a window of an X server, without Xwayland: Qt draws the title bar.
# The colour of weston's desktop (RRGGBB), plain, with no panel.
WESTON_BACKGROUND=405060
# start_weston NAME [OPTION...]: weston in a window of an X server of its own (Xvfb), with the
# options given (--xwayland); sets WESTON_HOST (that X server's display), WESTON_RUNTIME (its
# runtime folder, a new one named NAME), WESTON_SOCKET (igra-NAME) and WESTON_PID.
start_weston() {
    local name=$1
    shift
    start_xvfb -nolisten tcp || return
    WESTON_HOST=$XVFB_DISPLAY
    WESTON_RUNTIME=$(new_runtime "$name")
    WESTON_SOCKET=igra-$name
    printf '[shell]\npanel-position=none\nbackground-color=0xff%s\n' "$WESTON_BACKGROUND" >"$work/weston.ini"
    DISPLAY=$WESTON_HOST XDG_RUNTIME_DIR=$WESTON_RUNTIME weston --config="$work/weston.ini" \
        --backend=x11-backend.so --width=1024 --height=640 --use-pixman --idle-time=0 \
        --socket="$WESTON_SOCKET" "$@" >"$work/$name.log" 2>&1 &
    WESTON_PID=$!
    PIDS+=("$WESTON_PID")
    if ! wait_for 10 test -S "$WESTON_RUNTIME/$WESTON_SOCKET"; then
        tail -n 5 "$work/$name.log" >&2
        fail "weston (nested in Xvfb) did not come up within 10 s"
        return 1
    fi
    if ! wait_for 5 weston_output; then
        fail "weston's window on its X server ($WESTON_HOST) was not found within 5 s"
        return 1
    fi
}

# weston_output: finds weston's output on its X server's screen (the window weston shows it in);
# sets WESTON_OUTPUT ("WxH+X+Y").
weston_output() {
    WESTON_OUTPUT=$(xwininfo -display "$WESTON_HOST" -root -children 2>/dev/null | awk '/"Weston Compositor"\)/ {
        for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+[0-9]+\+[0-9]+$/) { print $i; exit } }')
    [[ -n $WESTON_OUTPUT ]]
}

# pointer_aside: moves the pointer off the client area (cx, cy on weston's screen, DISPLAY), into
# weston's output, and waits (5 s at most) until weston has drawn it there (something other than
# the desktop's colour shows around it). weston draws the pointer into its output, which the
# screen reads see: the pointer left on the board (on Start after a click) showed in them, in
# whatever shape the machine's cursor theme gives it. Its new place is the middle of the wider of
# the output's margins left and right of the client area and of the taller of those above and
# below it, so that a pointer image would have to reach over 90 pixels across and 70 up or down
# to touch the client area (40 to the title bar above it): a read that follows sees the window
# alone.
pointer_aside() {
    local ow oh ox oy left right top bottom px py
    IFS='x+' read -r ow oh ox oy <<<"$WESTON_OUTPUT"
    left=$((cx - ox)) right=$((ox + ow - cx - 656)) top=$((cy - oy)) bottom=$((oy + oh - cy - 347))
    if ((left > right)); then px=$((ox + left / 2)); else px=$((cx + 656 + right / 2)); fi
    if ((top > bottom)); then py=$((oy + top / 2)); else py=$((cy + 347 + bottom / 2)); fi
    xdotool mousemove "$px" "$py"
    drawn() {
        xwd -root -silent | convert xwd:- -crop "32x32+$((px - 16))+$((py - 16))" +repage \
            -fill white +opaque "#$WESTON_BACKGROUND" -fill black -opaque "#$WESTON_BACKGROUND" \
            -format '%[fx:maxima]' info: | grep -qvx 0
    }
    wait_for 5 drawn || echo "weston drew no pointer at $px,$py within 5 s"
}

# The client area on weston's screen (DISPLAY, saved to $screen): the bounding box of the largest
# patch of pure white there (the pointer, white too, is a patch of its own); sets box, cx, cy,
# and succeeds when it is 656x347.
client_box() {
    local w h
    xwd -root -silent | convert xwd:- "$screen" &&
        box=$(convert "$screen" -fill black +opaque white -define connected-components:verbose=true \
            -connected-components 8 null: 2>/dev/null |
            awk '$NF == "srgb(255,255,255)" && $4 > best {best = $4; box = $2} END {print box}') &&
        IFS='x+' read -r w h cx cy <<<"$box" && [[ $w == 656 && $h == 347 ]]
}

case_weston() {
    if [[ $IGRA_SIDE == x11 ]]; then
        weston_x11
        return
    fi
    echo "# weston without Xwayland: Qt's title bar; maximise leaves the game playable"
    start_weston weston || return
    local log=$work/weston-game.log
    env -u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$WESTON_RUNTIME" WAYLAND_DISPLAY="$WESTON_SOCKET" \
        WAYLAND_DEBUG=1 "$GAME" >/dev/null 2>"$log" &
    GAME_PID=$!
    export DISPLAY=$WESTON_HOST
    local screen=$work/weston.png box cx cy
    if ! wait_for 15 client_box; then
        fail "the game's window did not appear on weston within 15 s (white on the screen: ${box:-none})"
        kill_game
        return
    fi
    check "a native window with Qt's title bar" native_window "$log"
    echo "client area on the screen: 656x347+$cx+$cy"
    pointer_aside
    # The buttons of Qt's title bar: the dark (or, inactive, grey) shapes in the right half of
    # the strip above the client area, the close box rightmost, maximise next.
    local close= maximise=
    title_buttons() {
        local buttons
        client_box || return 1
        buttons=$(convert "$screen" -crop "656x30+$cx+$((cy - 30))" +repage -threshold 85% -negate \
            -define connected-components:verbose=true -connected-components 8 null: |
            awk '$NF == "srgb(255,255,255)" {split($2, g, /[x+]/); if (g[3] > 328) print g[3] + int(g[1] / 2)}' |
            sort -rn | head -n 2)
        read -r close maximise <<<"$(echo $buttons)"
        [[ -n $maximise ]]
    }
    if ! wait_for 10 title_buttons; then
        fail "no close and maximise buttons found in Qt's title bar within 10 s"
        kill_game
        return
    fi
    echo "title bar buttons: close at x $((cx + close)), maximise at x $((cx + maximise))"
    # weston takes pointer input from its X window's crossing and motion events; a pointer that
    # was inside that window before weston was ready can leave it deaf to the pointer. So the
    # pointer leaves weston's window and comes back over the title bar until the game is told
    # it has the pointer.
    pointer_on_game() {
        xdotool mousemove $((SCREEN_W - 1)) $((SCREEN_H - 1)) sleep 0.1 \
            mousemove $((cx + maximise)) $((cy - 15)) sleep 0.2
        grep -q 'wl_pointer[@#][0-9]*\.enter' "$log"
    }
    if ! wait_for 10 pointer_on_game; then
        fail "weston never gave the game the pointer within 10 s"
        kill_game
        return
    fi
    xdotool click 1
    wait_for 5 grep -q 'xdg_toplevel[@#][0-9]*\.set_maximized' "$log" ||
        fail "the click did not reach the maximise button"
    sleep 1
    check "still running after maximise" game_alive
    local before="$cx $cy"
    pointer_aside
    check "client area still 656x347 at the same place" client_box
    check "  (before: $before, after: $cx $cy)" [ "$before" = "$cx $cy" ]
    convert "$screen" -crop "656x347+$cx+$cy" +repage "$work/weston-client.png"
    check_dealt "$work/weston-client.png"
    # Weston nested in Xvfb now and then passes a click on to nobody (on a loaded machine): the
    # game's protocol log tells whether it had the press and release; if not, Start is clicked
    # again (three times at most).
    local buttons
    buttons=$(grep -c 'wl_pointer[@#][0-9]*\.button' "$log")
    start_had() { (($(grep -c 'wl_pointer[@#][0-9]*\.button' "$log") >= buttons + 2)); }
    for _ in 1 2 3; do
        xdotool mousemove $((cx + 324)) $((cy + 322)) click 1
        wait_for 3 start_had && break
        echo "weston passed the click on Start to nobody: once more"
    done
    pointer_aside
    check "still running after Start" game_alive
    check "the hats move" moving
    wait_still
    check "still running after the shuffle" game_alive
    check "no protocol error" bash -c "! grep -qi 'protocol error' '$log'"
    xdotool mousemove $((cx + close)) $((cy - 15)) click 1
    wait_exit
    check "exit status 0 after the close box" [ "$EXIT_STATUS" = 0 ]
    unset DISPLAY
}

# ---- weston as the X11 program meets it: without Xwayland, a Wayland session that it
# cannot use (the sentence, status 1); with Xwayland, an X11 window in weston's frame, played.
weston_x11() {
    echo "# weston without Xwayland: the sentence and status 1"
    local runtime status
    runtime=$(new_runtime weston-bare)
    XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --idle-time=0 --socket=igra-bare \
        >"$work/weston-bare.log" 2>&1 &
    PIDS+=($!)
    if ! wait_for 10 test -S "$runtime/igra-bare"; then
        tail -n 5 "$work/weston-bare.log" >&2
        fail "weston (headless, without Xwayland) did not come up within 10 s"
    else
        env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=igra-bare "$GAME" >/dev/null 2>"$work/bare.err" &
        GAME_PID=$!
        if wait_for 10 game_ended; then
            status=0
            wait "$GAME_PID" || status=$?
            GAME_PID=
            check "status 1 on a Wayland session without Xwayland ($status)" [ "$status" = 1 ]
            check "one sentence says no display could be opened" [ "$(cat "$work/bare.err")" = "$SENTENCE" ]
        else
            fail "the game was still running 10 s after starting on a Wayland session without Xwayland"
            kill_game
        fi
    fi

    echo "# weston with Xwayland: an X11 window in weston's frame, played"
    start_weston weston-x --xwayland || return
    local xdisplay
    weston_x() { xdisplay=$(x_display_of "$WESTON_PID"); }
    wait_for 10 weston_x || { fail "weston offers no X display within 10 s"; return; }
    XDG_RUNTIME_DIR=$WESTON_RUNTIME WAYLAND_DISPLAY=$WESTON_SOCKET DISPLAY=$xdisplay \
        "$GAME" >/dev/null 2>"$work/weston-x.err" &
    GAME_PID=$!
    if ! DISPLAY=$xdisplay wait_for 15 find_window; then
        fail "no X11 window of the game on weston's Xwayland ($xdisplay) within 15 s"
        kill_game
        return
    fi
    echo "X11 window $WIN on weston's Xwayland $xdisplay"
    export DISPLAY=$WESTON_HOST
    local screen=$work/weston-x.png box cx cy
    if ! wait_for 15 client_box; then
        fail "the game's window did not appear on weston's screen within 15 s (white on the screen: ${box:-none})"
        kill_game
        return
    fi
    pointer_aside
    client_box || { fail "the client area was not found on weston's screen with the pointer aside"; kill_game; return; }
    echo "client area on the screen: 656x347+$cx+$cy"
    convert "$screen" -crop "656x347+$cx+$cy" +repage "$work/weston-x-client.png"
    check_dealt "$work/weston-x-client.png"
    # The close box of weston's frame: the rightmost dark shape in the strip above the client area.
    local close
    close=$(convert "$screen" -crop "656x30+$cx+$((cy - 30))" +repage -threshold 85% -negate \
        -define connected-components:verbose=true -connected-components 8 null: |
        awk '$NF == "srgb(255,255,255)" {split($2, g, /[x+]/); print g[3] + int(g[1] / 2), g[4] + int(g[2] / 2)}' |
        sort -rn | head -n 1)
    [[ -n $close ]] || { fail "no close box found in weston's frame"; kill_game; return; }
    # weston nested in Xvfb now and then passes a click on to nobody (see the Qt program's case):
    # the pointer leaves weston's window and comes back before each click, three times at most.
    click_on_weston() {
        xdotool mousemove $((SCREEN_W - 1)) $((SCREEN_H - 1)) sleep 0.1 mousemove "$1" "$2" sleep 0.2 click 1
    }
    local tries moved=no
    for tries in 1 2 3; do
        click_on_weston $((cx + 324)) $((cy + 322))
        pointer_aside
        moving && moved=yes && break
        echo "the click on Start moved nothing: once more"
    done
    check "the hats move after Start (click $tries)" [ $moved = yes ]
    wait_still
    if client_box; then
        convert "$screen" -crop "656x347+$cx+$cy" +repage "$work/weston-x-shuffled.png"
        check_shuffled "$work/weston-x-shuffled.png"
    else
        fail "the client area was not found on weston's screen after the shuffle"
    fi
    for tries in 1 2 3; do
        click_on_weston $((cx + ${close% *})) $((cy - 30 + ${close#* }))
        wait_for 3 game_ended && break
        echo "the click on the close box did not end the game: once more"
    done
    wait_exit
    check "exit status 0 after weston's close box" [ "$EXIT_STATUS" = 0 ]
    check "nothing printed" [ ! -s "$work/weston-x.err" ]
    unset DISPLAY
}

# The digest that the session helpers' `moving` and `wait_still` compare: here that of the
# client area on weston's screen (cx, cy: its place, set by the weston case).
digest() {
    xwd -root -silent 2>/dev/null | convert xwd:- -crop "656x347+$cx+$cy" +repage rgb:- | md5sum | cut -c1-32
}

# ---- A bare X server with no session bus.
case_nobus() {
    echo "# no session bus: nothing outlives the game, nothing is written under HOME"
    command -v dbus-launch >/dev/null || { fail "dbus-launch (dbus-x11) is missing: it is what would start a bus"; return; }
    start_xvfb -nolisten tcp || return
    local home=$work/home runtime
    mkdir "$home"
    runtime=$(new_runtime nobus)
    export DISPLAY=$XVFB_DISPLAY
    start_openbox || { [[ -n ${WM_PID:-} ]] && PIDS+=("$WM_PID"); return; }
    PIDS+=("$WM_PID")
    local sanitizers
    mapfile -t sanitizers < <(sanitizer_env)
    env -i PATH="$PATH" HOME="$home" LANG=C.UTF-8 DISPLAY="$XVFB_DISPLAY" XDG_RUNTIME_DIR="$runtime" \
        "${sanitizers[@]}" "$GAME" >"$work/nobus.out" 2>&1 &
    GAME_PID=$!
    if ! wait_for 15 find_window; then
        fail "the game's window did not appear within 15 s"
        kill_game
        return
    fi
    sleep 1
    wmctrl -i -c "$WIN"
    wait_exit
    check "exit status 0" [ "$EXIT_STATUS" = 0 ]
    # A process the game started has the game's HOME in its environment.
    local left
    left=$(grep -lsF "HOME=$home" /proc/[0-9]*/environ | cut -d/ -f3 | xargs -r ps -o comm= -p || true)
    check "no process outlives the game (${left:-none})" [ -z "$left" ]
    check "nothing written under HOME" [ -z "$(ls -A "$home")" ]
    check "nothing printed" [ ! -s "$work/nobus.out" ]
    unset DISPLAY
}

cases=("$@")
if [[ ${#cases[@]} -eq 0 && $IGRA_SIDE == qt ]]; then
    cases=(mutter mutter-wayland sway weston nobus)
elif [[ ${#cases[@]} -eq 0 ]]; then
    cases=(mutter sway weston nobus)
fi
for name in "${cases[@]}"; do
    if [[ $name == mutter-wayland && $IGRA_SIDE != qt ]]; then
        fail "the case mutter-wayland (Qt's Wayland platform) is the Qt program's only"
        continue
    fi
    "case_${name//-/_}"
    kill_game
done
echo "$passes passed, $failures failed"
exit $((failures > 0))
