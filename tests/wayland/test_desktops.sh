#!/usr/bin/env bash
# The window system the game chooses, and the title bar it gets, on the desktops it meets:
# GNOME's mutter with Xwayland (an X11 window, centred, in mutter's frame), the same with
# Wayland forced (native), sway as an ordinary user (native, the title bar drawn by sway),
# weston without Xwayland (Qt's title bar: its maximise button leaves the game playable), and a
# bare X server with no session bus (no process outlives the game, nothing written under HOME).
# Usage: test_desktops.sh PATH/TO/igra [CASE...]   (cases: mutter mutter-wayland sway weston nobus)
set -uo pipefail
GAME=$1
shift
here=$(dirname "$0")
# shellcheck source=../x11/session.sh
source "$here/../x11/session.sh"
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
    check "the game asked the compositor and made no Wayland window" \
        bash -c "grep -q 'wl_registry' '$log' && ! grep -Eq 'get_toplevel\(' '$log'"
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
    echo "# sway: a native window with sway's title bar"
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
    view() {
        "${user[@]}" swaymsg -s "$ipc" -r -t get_tree | jq -c --arg id "$ID" '.. | objects | select(.app_id? == $id)
            | {shell, border, w: .window_rect.width, h: .window_rect.height, deco: .deco_rect.height}'
    }
    decorated() { jq -e '.border == "normal" and .deco > 0' <<<"${1:-null}" >/dev/null; }
    # sway puts its title bar on once the window has asked for it: wait for that.
    decorated_view() { decorated "$(view)"; }
    wait_for 15 decorated_view
    local seen
    seen=$(view)
    echo "sway's tree: ${seen:-no window with app_id $ID}"
    check "a native xdg-shell window with the application id" grep -q '"shell":"xdg_shell"' <<<"$seen"
    check "client area 656x347" grep -q '"w":656,"h":347' <<<"$seen"
    check "sway draws the title bar" decorated "$seen"
    check "the compositor was asked to decorate (server-side mode)" \
        grep -Eq 'zxdg_toplevel_decoration_v1[@#][0-9]+\.configure\(2\)' "$log"
    kill_game
}

# ---- weston in a window of an X server, without Xwayland: Qt draws the title bar.
case_weston() {
    echo "# weston without Xwayland: Qt's title bar; maximise leaves the game playable"
    start_xvfb -nolisten tcp || return
    local xdisplay=$XVFB_DISPLAY runtime socket=igra-weston
    runtime=$(new_runtime weston)
    printf '[shell]\npanel-position=none\nbackground-color=0xff405060\n' >"$work/weston.ini"
    DISPLAY=$xdisplay XDG_RUNTIME_DIR=$runtime weston --config="$work/weston.ini" \
        --backend=x11-backend.so --width=1024 --height=640 --use-pixman --idle-time=0 \
        --socket=$socket >"$work/weston.log" 2>&1 &
    PIDS+=($!)
    if ! wait_for 10 test -S "$runtime/$socket"; then
        tail -n 5 "$work/weston.log" >&2
        fail "weston (nested in Xvfb) did not come up within 10 s"
        return
    fi
    local log=$work/weston-game.log
    env -u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=$socket \
        WAYLAND_DEBUG=1 "$GAME" >/dev/null 2>"$log" &
    GAME_PID=$!
    export DISPLAY=$xdisplay
    local screen=$work/weston.png box cx cy
    # The client area: the bounding box of the largest patch of pure white on the screen (the
    # pointer, white too, is a patch of its own).
    client_box() {
        local w h
        xwd -root -silent | convert xwd:- "$screen" &&
            box=$(convert "$screen" -fill black +opaque white -define connected-components:verbose=true \
                -connected-components 8 null: 2>/dev/null |
                awk '$NF == "srgb(255,255,255)" && $4 > best {best = $4; box = $2} END {print box}') &&
            IFS='x+' read -r w h cx cy <<<"$box" && [[ $w == 656 && $h == 347 ]]
    }
    if ! wait_for 15 client_box; then
        fail "the game's window did not appear on weston within 15 s (white on the screen: ${box:-none})"
        kill_game
        return
    fi
    check "a native window with Qt's title bar" native_window "$log"
    echo "client area on the screen: 656x347+$cx+$cy"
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
    sleep 1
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
[[ ${#cases[@]} -gt 0 ]] || cases=(mutter mutter-wayland sway weston nobus)
for name in "${cases[@]}"; do
    "case_${name//-/_}"
    kill_game
done
echo "$passes passed, $failures failed"
exit $((failures > 0))
