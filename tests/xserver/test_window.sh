#!/usr/bin/env bash
# Real-window test: the game under Xvfb with openbox, driven by xdotool like a player.
# Usage: [IGRA_SIDE=qt|x11] test_window.sh PATH/TO/igra   (the Qt program, or the X11 one)
set -uo pipefail
GAME=$1
here=$(dirname "$0")
# shellcheck source=session.sh
source "$here/session.sh"
work=$(mktemp -d)
# The game is started through a script that keeps its error stream, which must stay empty: a
# protocol error the game tells (the X11 side), or a warning, fails the test. It has a runtime
# folder of its own, as in a desktop session, whatever the environment the test runs in.
mkdir -m 700 "$work/runtime"
export GAME_PROGRAM=$GAME GAME_SAID=$work/said GAME_RUNTIME=$work/runtime
GAME=$work/game
# shellcheck disable=SC2016 # expanded by the script when it runs
printf '#!/bin/sh\nXDG_RUNTIME_DIR=$GAME_RUNTIME exec "$GAME_PROGRAM" "$@" 2>>"$GAME_SAID"\n' >"$GAME"
chmod +x "$GAME"
start_display

# The window's icons (_NET_WM_ICON: the width, the height and the ARGB pixels of each in turn),
# one number a line.
icon_numbers() {
    # shellcheck disable=SC2016 # xprop's own "$N" notation
    property _NET_WM_ICON 32c '$0+' | tr -d ' ' | tr ',' '\n'
}

# The icons' sizes, "WxH" words, smallest first.
icon_sizes() {
    icon_numbers | awk 'n == 0 { if (w == "") { w = $1; next } print w "x" $1; n = w * $1; w = ""; next } { n-- }' |
        sort -n | xargs
}

# icon_pixels SIZE: the ARGB pixels of the first icon of SIZE ("WxH"), one a line.
icon_pixels() {
    icon_numbers | awk -v want="$1" '
        n == 0 { if (w == "") { w = $1; next } n = w * $1; take = (w "x" $1 == want && !done); done = done || take; w = ""; next }
        { n--; if (take) print }'
}

# icon_differs SIZE PICTURE: how many of the pixels of the icon of SIZE ("WxH") differ from
# those of PICTURE (a file, or ImageMagick's "FILE[N]" for one picture of several): the opacity of
# each, and the colour of those not wholly transparent (a transparent pixel's colour is not seen).
# "none" when there is no such icon or picture.
icon_differs() {
    paste <(icon_pixels "$1") <(convert "$2" -depth 8 rgba:- | od -An -v -tu1 -w4 |
        awk '{ printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }') |
        awk 'NF != 2 || int($1 / 16777216) != int($2 / 16777216) || ($1 >= 16777216 && $1 != $2) { bad++ }
             END { print (NR == 0 ? "none" : bad + 0) }'
}

echo "# the window as the window manager shows it"
start_game || exit 1
check "client area is 656x347" [ "$(client_size)" = 656x347 ]
# shellcheck disable=SC2016 # xprop's own "$N" notation
{
    # WM_SIZE_HINTS: the flags, four obsolete words, the minimum size, the maximum size; the flags
    # PMinSize (16) and PMaxSize (32) say that those are set.
    read -r flags min_w min_h max_w max_h <<<"$(property WM_NORMAL_HINTS 32c '$0 $5 $6 $7 $8')"
    check "minimum size is 656x347" [ "$((flags & 16)) ${min_w}x$min_h" = "16 656x347" ]
    check "maximum size is 656x347" [ "$((flags & 32)) ${max_w}x$max_h" = "32 656x347" ]
    check "caption" [ "$(property _NET_WM_NAME 8u '$0')" = '"Игра Зорбина"' ]
    check "window class carries the title Igra" [ "$(property WM_CLASS 8s '$0 $1')" = '"igra" "Igra"' ]
    check "WM_NAME carries the caption too" \
        [ "$(LC_ALL=C.UTF-8 xprop -id "$WIN" WM_NAME | sed -n 's/^WM_NAME([A-Z0-9_]*) = //p')" = '"Игра Зорбина"' ]
    check "_NET_WM_PID is the game's" [ "$(property _NET_WM_PID 32c '$0')" = "$GAME_PID" ]
    # The Motif hints: the flags (1: functions given, 2: decorations given), the functions
    # (1 all, 2 resize, 4 move, 8 minimise, 16 maximise, 32 close), the decorations (1 all, 2
    # border, 4 resize handles, 8 title, 16 menu, 32 minimise, 64 maximise).
    read -r mflags functions decorations <<<"$(property _MOTIF_WM_HINTS 32c '$0 $1 $2')"
    echo "Motif hints: flags $mflags, functions $functions, decorations $decorations"
    check "Motif hints: functions move and close, no maximise, minimise or all" \
        [ "$((mflags & 1)) $((functions & (1 | 4 | 8 | 16 | 32)))" = "1 36" ]
    check "Motif hints: a title, no maximise or minimise button, not all" \
        [ "$((mflags & 2)) $((decorations & (1 | 8 | 32 | 64)))" = "2 8" ]
    actions=$(property _NET_WM_ALLOWED_ACTIONS 32a '$0+')
    check "the window manager offers close, no maximise and no resize ($actions)" \
        bash -c '[[ $1 == *_NET_WM_ACTION_CLOSE* && $1 != *MAXIMIZE* && $1 != *RESIZE* ]]' - "$actions"
    sizes=$(icon_sizes)
    echo "icon sizes: $sizes"
    if [[ $IGRA_SIDE == qt ]]; then
        check "one icon, 32x32" [ "$sizes" = 32x32 ]
        check "the icon is the program's, pixel for pixel" [ "$(icon_differs 32x32 "$here/../../assets/icon.png")" = 0 ]
    else
        check "icons for the task bar and the window switcher at 16 to 128" \
            [ "$sizes" = "16x16 24x24 32x32 48x48 64x64 96x96 128x128" ]
        # At 32 the pixel art, as the Qt program shows it; at the others, the program's icon
        # file's picture of that size with the most colours, the smooth drawing.
        check "the 32x32 icon is the pixel art, pixel for pixel" [ "$(icon_differs 32x32 "$here/../../assets/icon.png")" = 0 ]
        ico=$here/../../assets/igra.ico
        for size in 16x16 24x24 48x48 64x64 96x96 128x128; do
            index=$(identify -format '%p %wx%h %z\n' "$ico" | awk -v size="$size" '$2 == size && $3 > best { best = $3; pick = $1 } END { print pick }')
            check "the ${size} icon is the program's, pixel for pixel" [ "$(icon_differs "$size" "$ico[$index]")" = 0 ]
        done
    fi
    check "normal window, not a dialog" [ "$(property _NET_WM_WINDOW_TYPE 32a '$0+')" = _NET_WM_WINDOW_TYPE_NORMAL ]
    check "not transient for another window" [ -z "$(property WM_TRANSIENT_FOR 32x '$0')" ]
}
read -r fl fr ft fb <<<"$(frame_extents)"
read -r cx cy <<<"$(client_origin)"
outer_w=$((656 + fl + fr))
outer_h=$((347 + ft + fb))
echo "frame extents: $fl $fr $ft $fb; client at $cx,$cy"
check "frame's left edge centred" [ $((cx - fl)) -eq $(((SCREEN_W - outer_w) / 2)) ]
check "frame's top edge centred" [ $((cy - ft)) -eq $(((SCREEN_H - outer_h) / 2)) ]
xdotool windowsize "$WIN" 800 600
sleep 0.3
check "cannot be resized" [ "$(client_size)" = 656x347 ]
# Moved by the player, the window stays there, even when the frame's extents are told again (a
# theme change, a window manager restarted).
xdotool windowmove "$WIN" 40 60
sleep 0.3
moved=$(client_origin)
xprop -id "$WIN" -f _NET_FRAME_EXTENTS 32c -set _NET_FRAME_EXTENTS "$fl,$fr,$ft,$fb"
sleep 0.3
check "stays where it was moved ($moved) when the frame's extents are told again" [ "$(client_origin)" = "$moved" ]

# watch_window LOG: records the window's structure and property events (xev) in LOG from now on,
# in the background (sets WATCH_PID); returns once xev is seen to record them.
watch_window() {
    : >"$1"
    xev -id "$WIN" -event structure -event property >"$1" 2>&1 &
    WATCH_PID=$!
    local mark=0
    until grep -q IGRA_TEST_MARK "$1"; do
        ((mark++ < 40)) || { fail "xev recorded none of the window's events within 2 s"; return 1; }
        xprop -id "$WIN" -f IGRA_TEST_MARK 8s -set IGRA_TEST_MARK "$mark"
        sleep 0.05
    done
}

stop_watching() {
    kill "$WATCH_PID" 2>/dev/null
    wait "$WATCH_PID" 2>/dev/null
}

# The window's states that would make it larger than its one size, "+"-separated; empty when none.
oversized_states() {
    # shellcheck disable=SC2016 # xprop's own "$N" notation
    property _NET_WM_STATE 32a '$0+' | tr -d ' ' | tr ',' '\n' | grep -E 'FULLSCREEN|MAXIMIZED' | paste -sd+
}

# back_at ORIGIN: whether the window is in no oversized state, 656x347, at ORIGIN ("x y").
back_at() {
    [[ -z $(oversized_states) && $(client_size) == 656x347 && $(client_origin) == "$1" ]]
}

echo "# fullscreen or maximised by the window manager: put back at once, where it was"
# Each case: the states asked of the window manager, and whether openbox gives them to a window
# of one size. Openbox makes it fullscreen (frameless, at the screen's corner, at its size) but
# never maximises it (that path is test_x11's, with a window manager of the test's own).
for case in "fullscreen yes" "maximized_vert,maximized_horz no"; do
    read -r states given <<<"$case"
    before=$(client_origin)
    watch_window "$work/events.log" || break
    wmctrl -i -r "$WIN" -b "add,$states"
    wait_for 5 back_at "$before"
    stop_watching
    # Places and sizes the window had on the way (ConfigureNotify: relative to the frame, or,
    # sent by the window manager, on the screen), but for the two it has at rest.
    read -r cx cy <<<"$before"
    others=$(grep -o '([0-9-]*,[0-9-]*), width [0-9]*, height [0-9]*' "$work/events.log" |
        grep -vFx -e "($fl,$ft), width 656, height 347" -e "($cx,$cy), width 656, height 347" |
        sort -u | paste -sd';')
    echo "$states: on the way: ${others:-nothing else}; now $(client_size) at $(client_origin), states '$(oversized_states)'"
    if [[ $given == yes ]]; then
        check "$states: the window manager moved the window out of its place" [ -n "$others" ]
    fi
    check "$states: out of that state, 656x347 where it was ($before)" back_at "$before"
    shot "$work/after-$states.png"
    check_dealt "$work/after-$states.png"
done

echo "# the dealt board"
shot "$work/dealt.png"
check_dealt "$work/dealt.png"
click_at 320 64 # a hat before the first Start: nothing happens
sleep 0.3
shot "$work/after-hat-click.png"
check "board unchanged after a hat click" [ "$(pixels "$work/after-hat-click.png" "${home_hats[1]}" $start_button | tr '\n' ' ')" = "${p[6]} ${p[8]} " ]

echo "# a whole turn"
start=$(now_us)
click_at 324 322
sleep 0.2
click_at 320 174 # clicks during the shuffle are not remembered
finish_turn "$work" "$start"
cp "$work"/*.png "${IGRA_SHOTS:-$work}/" 2>/dev/null

# storm POINT...: one xdotool run that clicks every client point "x,y" given, in turn with the
# left button, a left double-click, the middle button, the right button and a right
# double-click. Presses and releases are sent directly (xdotool's own click waits about 0.1 s
# each), so that the whole storm falls inside the shortest shuffle.
storm() {
    local ox oy k=0 args=()
    local kinds=("1" "1 1" "2" "3" "3 3")
    read -r ox oy <<<"$(client_origin)"
    for point in "$@"; do
        IFS=, read -r x y <<<"$point"
        args+=(mousemove $((ox + x)) $((oy + y)))
        local first=1
        for button in ${kinds[k % 5]}; do
            ((first)) || args+=(sleep 0.05) # the second click of a double-click, 50 ms later
            args+=(mousedown "$button" mouseup "$button")
            first=0
        done
        k=$((k + 1))
    done
    xdotool "${args[@]}"
}

# Which of the three lowered hats have left their place in the window now: "1 0 0" when only
# the left one has.
hats_off() {
    local format="" point
    for point in "${lowered_hats[@]}"; do
        format+="%[fx:int(255*p{$point}.r)],%[fx:int(255*p{$point}.g)],%[fx:int(255*p{$point}.b)]\n"
    done
    local -a q
    mapfile -t q < <(xwd -silent -id "$WIN" 2>/dev/null | convert xwd:- -format "$format" info: 2>/dev/null)
    [[ ${#q[@]} -eq 3 ]] || return 1
    local off=()
    for c in "${q[@]}"; do if is_dark "$c"; then off+=(0); else off+=(1); fi; done
    echo "${off[*]}"
}

echo "# a turn under a storm of clicks: single, double, middle and right, everywhere"
board=("${home_hats[@]}" "${lowered_hats[@]}" "${coin_centres[@]}" $start_button 5,5 640,20 600,330 20,300)
click_at 324 322
began=$(now_us)
storm "${board[@]}" # during the lowering and the first swaps
sleep 0.3
mapfile -t reversed < <(printf '%s\n' "${board[@]}" | tac)
storm "${reversed[@]}" # during the swaps: every point with another kind of click
echo "storm during the shuffle: over $((($(now_us) - began) / 1000)) ms after Start (the shortest shuffle lasts over 1.8 s)"
wait_still
shot "$work/storm-shuffled.png"
check_shuffled "$work/storm-shuffled.png"
# The guess is the left hat; the storm that follows at once (other hats, coins, Start's place,
# the ground) comes while the reveal runs. The left hat must be the first to lift, with the
# right one, lifted last after the left guess, still down.
read -r ox oy <<<"$(client_origin)"
xdotool mousemove $((ox + 118)) $((oy + 210)) click 1
storm "${lowered_hats[2]}" "${lowered_hats[1]}" "${lowered_hats[0]}" "${coin_centres[@]}" $start_button \
    5,5 "${lowered_hats[2]}" "${lowered_hats[1]}" 600,330 &
storm_pid=$!
first=""
end=$(($(now_us) + 10000000))
while [[ -z $first ]] && (($(now_us) < end)); do
    seen=$(hats_off) || continue
    [[ $seen != "0 0 0" ]] && first=$seen
done
wait "$storm_pid"
echo "hats off their places in the first changed picture of the reveal: ${first:-none}"
check "the guess is the first click: the left hat lifts first, the right one still down" grep -qx -e '1 0 0' -e '1 1 0' <<<"$first"
wait_still
shot "$work/storm-revealed.png"
check_revealed "$work/storm-revealed.png"

# close_in_motion WHAT MIN_MS: closes the window with the close box while WHAT is under way;
# the motion goes on on screen for at least MIN_MS, then the program ends with status 0.
close_in_motion() {
    local closed elapsed
    closed=$(date +%s%N)
    close_window
    check "window still on screen and moving after closing during $1" moving
    wait_exit
    elapsed=$((($(date +%s%N) - closed) / 1000000))
    echo "ended $elapsed ms after the close"
    check "$1 ran on for at least $2 ms after the close" [ "$elapsed" -ge "$2" ]
    check "exit status 0 after closing during $1" [ "$EXIT_STATUS" = 0 ]
}

echo "# closing during a shuffle"
click_at 324 322
sleep 0.5
close_in_motion "a shuffle" 1000 # at least 15 swaps: over 1.7 s of ticks in all

echo "# closing during a reveal"
start_game || exit 1
click_at 324 322
wait_still
click_at 118 210
sleep 0.05
close_in_motion "a reveal" 600 # 998 ticks: over a second in all

# The size limits that the window manager was given: "MINxMIN MAXxMAX".
size_limits() {
    # shellcheck disable=SC2016 # xprop's own "$N" notation
    property WM_NORMAL_HINTS 32c '$5x$6 $7x$8'
}

# scaled_game DPI SCALE SIZE FILE: starts the game at Xft.dpi DPI; its client area is SIZE
# ("WxH"), fixed at that size; its picture is saved to FILE.
scaled_game() {
    set_dpi "$1"
    start_game || exit 1
    check "client area is $3 at scale $2" [ "$(client_size)" = "$3" ]
    check "size fixed at $3 at scale $2" [ "$(size_limits)" = "$3 $3" ]
    shot "$4"
}

echo "# sharp on a high-DPI screen (Xft.dpi 192): twice the pixels, drawn from the 2x pictures"
scaled_game 192 2 1312x694 "$work/scaled.png"
# Hat 1 at home, (31, 47) in client pixels, is the 2x hat with its magenta left out, on white.
convert "$here/../../assets/hat@2x.png" -fill white -opaque '#ff00ff' "$work/hat-on-white.png"
different=$(compare -metric AE "$work/scaled.png[348x188+62+94]" "$work/hat-on-white.png" null: 2>&1)
check "hat drawn pixel for pixel from its 2x picture ($different pixels differ)" [ "$different" = 0 ]
close_window
wait_exit

# detail FILE: the picture's fine detail: the mean difference between its grey levels and those
# of a slightly blurred copy (a blurred picture has little of it left), in thousandths.
detail() {
    convert "$1" -colorspace gray \( +clone -blur 0x1 \) -compose difference -composite \
        -format '%[fx:int(mean * 1000000 + 0.5) / 1000]' info:
}

echo "# a fractional scale (Xft.dpi 120): 1.25 times the pixels, not blurred"
scaled_game 120 1.25 820x434 "$work/fractional.png"
# Hat 1 at home, (31, 47) at 1x, lies within (20, 40) to (270, 190) at 1.25x. Its picture there
# has to keep at least the detail of the 2x hat smoothly rescaled (bilinear) to 1.25x, laid on
# the same white ground: the 1x hat smoothly enlarged, or a rescale blurred further, has less.
convert "$work/fractional.png" -crop 250x150+20+40 +repage "$work/fractional-hat.png"
convert -size 250x150 xc:white \( "$work/hat-on-white.png" -filter Triangle -resize 62.5% \) \
    -geometry +19+19 -composite "$work/fractional-reference.png"
seen=$(detail "$work/fractional-hat.png")
least=$(detail "$work/fractional-reference.png")
echo "detail of the hat at 1.25x: $seen (a smooth rescale of the 2x hat: $least)"
check "hat at 1.25x as sharp as a smooth rescale of its 2x picture" awk -v a="$seen" -v b="$least" 'BEGIN { exit !(a >= b) }'
# The hat's extent: the 2x hat's own extent (less its magenta), times 0.625, give or take a pixel.
read -r hw hh <<<"$(convert "$here/../../assets/hat@2x.png" -fill white -opaque '#ff00ff' -trim -format '%w %h' info:)"
read -r sw sh <<<"$(convert "$work/fractional-hat.png" -trim -format '%w %h' info:)"
echo "hat's extent at 1.25x: ${sw}x$sh (the 2x hat's: ${hw}x$hh)"
check "hat at 1.25x is 0.625 times its 2x picture's extent" \
    awk -v sw="$sw" -v sh="$sh" -v hw="$hw" -v hh="$hh" \
    'BEGIN { dw = sw - hw * 0.625; dh = sh - hh * 0.625; exit !(dw * dw <= 4 && dh * dh <= 4) }'
close_window
wait_exit
set_dpi

# centre2: the client area's centre, doubled so that it is whole ("2x+w 2y+h").
centre2() {
    local w h x y
    read -r w h x y <<<"$(geometry)"
    echo "$((2 * x + w)) $((2 * y + h))"
}

client_size_is() { [[ $(client_size) == "$1" ]]; }

# same_centre A B: whether two doubled centres ("X Y") are within a pixel of each other.
same_centre() {
    local ax ay bx by
    read -r ax ay <<<"$1"
    read -r bx by <<<"$2"
    ((ax - bx <= 2 && bx - ax <= 2 && ay - by <= 2 && by - ay <= 2))
}

# The Qt program keeps the scale it started with until it is started again.
if [[ $IGRA_SIDE == x11 ]]; then
    echo "# the scale changed while the game runs: the window keeps its centre, and its place at 1x"
    start_game || exit 1
    origin=$(client_origin)
    centre=$(centre2)
    for step in "120 820x434" "144 984x521" "96 656x347"; do
        read -r dpi size <<<"$step"
        set_dpi "$dpi"
        wait_for 5 client_size_is "$size"
        echo "at $dpi dpi: $(client_size) at $(client_origin), centre $(centre2) (doubled; at first $centre)"
        check "at $dpi dpi, $size" [ "$(client_size)" = "$size" ]
        check "at $dpi dpi, the centre where it was" same_centre "$(centre2)" "$centre"
    done
    check "back at 1x, exactly where it began ($origin)" [ "$(client_origin)" = "$origin" ]
    shot "$work/rescaled.png"
    check_dealt "$work/rescaled.png"
    set_dpi
    close_window
    wait_exit
fi

echo "# closing an idle window"
start_game || exit 1
close_window
wait_exit
check "exit status 0 after closing at rest" [ "$EXIT_STATUS" = 0 ]

check "the game said nothing on its error stream" [ ! -s "$work/said" ]
[[ -s $work/said ]] && sed 's/^/    its error stream: /' "$work/said" >&2

rm -rf "$work"
echo "$passes passed, $failures failed"
exit $((failures > 0))
