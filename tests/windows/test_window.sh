#!/usr/bin/env bash
# The Windows build in a real window under Wine, in Wine's own desktop with its task bar on an X
# server of its own: the window's caption, client size, frame and place; the application's
# task-bar button; the dealt board with the same pixels as the pictures the Linux build shows; a
# whole turn by real clicks; a close in the middle of a shuffle; the board at 192 dpi; minimise
# and restore through the application's button; the close box and the button's Close.
# Usage: test_window.sh IGRA_EXE PROBE_EXE ASSETS_DIR
set -euo pipefail
igra=$(realpath "$1") probe_exe=$(realpath "$2") assets=$(realpath "$3")
here=$(dirname "$0")
source "$here/wine-session.sh"
for tool in convert compare; do
    command -v "$tool" >/dev/null || wine_session_fail "$tool is missing (imagemagick)"
done

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
probe() { timeout 60 wine "$probe_exe" "$@"; }

# The slots' coins and the hats' tops at home, lowered and lifted, in client pixels.
coin_left=(78 280 480) coin_top=(166 130 170)
hat_left=(31 233 433)
home=(47 11 51) lowered=(157 121 161) lifted=(37 1 41)

# expected SCALE COIN TOP1 TOP2 TOP3 START FILE: the board drawn from the pictures in assets/
# (the files the Linux build embeds): coin in slot COIN (0: none), the hats at the given tops,
# the Start button when START is 1; the hats' magenta is transparent.
expected() {
    local scale=$1 coin=$2 start=$6 out=$7 suffix=""
    local tops=("$3" "$4" "$5")
    ((scale == 2)) && suffix=@2x
    local args=(-size "$((656 * scale))x$((347 * scale))" xc:white)
    if ((coin > 0)); then
        args+=("$assets/coin$suffix.png" -geometry
            "+$((coin_left[coin - 1] * scale))+$((coin_top[coin - 1] * scale))" -composite)
    fi
    local i
    for i in 0 1 2; do
        args+=("(" "$assets/hat$suffix.png" -transparent "#FF00FF" ")" -geometry
            "+$((hat_left[i] * scale))+$((tops[i] * scale))" -composite)
    done
    ((start == 1)) && args+=("$assets/start$suffix.png" -geometry "+$((260 * scale))+$((308 * scale))" -composite)
    convert "${args[@]}" -alpha off "$out"
}

# The game's windows, read once the form is on screen: FORM and APP are their probe lines.
read_windows() {
    probe wait-class IgraForm 30 || fail "no game window within 30 s"
    windows=$(probe windows | tr -d '\r')
    form=$(grep 'class=IgraForm ' <<<"$windows") || fail "no game window: $windows"
    app=$(grep 'class=IgraApplication ' <<<"$windows") || fail "no application window"
    IFS=, read -r client_x client_y client_w client_h <<<"$(sed 's/.* client=\([^ ]*\).*/\1/' <<<"$form")"
}
field() { sed "s/.* $1=\([^ ]*\).*/\1/" <<<"$2"; }

# shot FILE: the client area as it is on screen, at the session's scale.
shot() { probe shot "$client_x" "$client_y" "$client_w" "$client_h" "Z:$1" >/dev/null; }

# same A B: whether two pictures have no differing pixel.
same() { [[ $(compare -metric AE "$1" "$2" null: 2>&1) == 0 ]]; }

# The slot whose coin shows in a 1x board picture (0 if none): its centre is gold, not white.
coin_in() {
    local i
    for i in 0 1 2; do
        local c
        c=$(convert "$1" -format "%[hex:p{$((coin_left[i] + 40)),$((coin_top[i] + 40))}]" info:)
        [[ ${c:0:6} != FFFFFF ]] && { echo $((i + 1)); return; }
    done
    echo 0
}

# board_is NAME SCALE START TOP1 TOP2 TOP3: the client area on screen, its coin wherever it
# shows, is pixel for pixel the board drawn from the pictures with the hats at those tops.
board_is() {
    local name=$1 scale=$2 start=$3
    shift 3
    shot "$work/$name.ppm"
    local single=$work/$name.ppm coin
    if ((scale == 2)); then
        single=$work/$name-single.ppm
        convert "$work/$name.ppm" -sample 50% "$single"
    fi
    coin=$(coin_in "$single")
    ((coin > 0)) || fail "no coin in view on the $name board"
    expected "$scale" "$coin" "$@" "$start" "$work/$name-expected.ppm"
    same "$work/$name.ppm" "$work/$name-expected.ppm" || fail "the $name board differs from the pictures"
}

click() { probe click $((client_x + $1)) $((client_y + $2)) >/dev/null; }

wine_session_start 96 1280x1024
work=$WINE_SESSION_DIR
wine "$igra" &
game=$!
read_windows

echo "--- the window"
[[ $form == *" title=Игра Зорбина" ]] || fail "caption: $form"
[[ "$client_w x $client_h" == "656 x 347" ]] || fail "client area ${client_w}x$client_h, not 656x347"
style=$((16#$(field style "$form"))) exstyle=$((16#$(field exstyle "$form")))
((style & 0x00C00000)) || fail "no caption"
((style & 0x00080000)) || fail "no window menu and close box"
((style & 0x00020000)) && fail "a minimise box"
((style & 0x00010000)) && fail "a maximise box"
((style & 0x00040000)) && fail "a sizing border"
((exstyle & 0x1)) || fail "no dialog frame: the title bar would show an icon"
IFS=, read -r outer_x outer_y outer_w outer_h <<<"$(field outer "$form")"
[[ $outer_x == $(((1280 - outer_w) / 2)) && $outer_y == $(((1024 - outer_h) / 2)) ]] ||
    fail "not centred: outer rectangle at $outer_x,$outer_y size ${outer_w}x$outer_h"

echo "--- the task-bar button"
[[ $app == *" visible=1 "* && $app == *" title=Igra" && $(field outer "$app") == *,0,0 ]] ||
    fail "the application window is not a shown zero-size window titled Igra: $app"
[[ $(field owner "$form") == $(cut -d' ' -f1 <<<"$app") ]] || fail "the form is not owned by the application window"
# Wine's task bar has a button for each shown top-level window without an owner: the game has
# exactly one such window, the application's.
unowned=$(grep -c 'owner=0000000000000000 visible=1 .*class=Igra' <<<"$windows")
((unowned == 1)) || fail "$unowned unowned shown windows of the game"
buttons=$(probe taskbar | grep -c '^Button|') || true
((buttons == 2)) || fail "the task bar has $buttons buttons, not Start and the game's"

echo "--- the dealt board"
board_is dealt 1 1 "${home[@]}"

echo "--- a whole turn by real clicks"
# One turn: Start, the shuffle to its rest, then a click on the right hat while the crowns are
# watched; prints the order in which the hats rose, a hat's number each, the hats seen rising
# between the same two looks grouped in brackets.
turn() {
    click 324 322
    expected 1 0 "${lowered[@]}" 0 "$work/rest-expected.ppm"
    # The board rests lowered between swaps for ~50 ms only: resting for over a second is the end.
    local rested=0 attempt
    for attempt in $(seq 120); do
        shot "$work/now.ppm"
        if same "$work/now.ppm" "$work/rest-expected.ppm"; then
            rested=$((rested + 1))
            ((rested >= 4)) && break
        else
            rested=0
        fi
        sleep 0.25
    done
    ((rested >= 4)) || fail "the shuffle did not come to rest within 30 s"
    # The right hat is clicked: the hats rise right, middle, left. A point in each lowered hat's
    # crown shows the hat's colour until that hat is lifted; the points are watched from before
    # the click to the end of the reveal.
    local points=() i
    for i in 0 1 2; do
        points+=($((client_x + hat_left[i] + 87)) $((client_y + lowered[i] + 20)))
    done
    probe watch 4000 5 "${points[@]}" >"$work/watch.txt" &
    local watcher=$!
    sleep 1
    click $((433 + 87)) $((161 + 47))
    wait "$watcher" || fail "the probe could not watch the screen"
    local watch first
    watch=$(tr -d '\r' <"$work/watch.txt")
    first=$(head -n 1 <<<"$watch")
    awk -v first="$first" 'BEGIN { split(first, f, " ") }
        { risen = ""
          for (i = 2; i <= 4; i++) if (!(i in gone) && $i != f[i]) { gone[i] = 1; risen = risen (i - 1) }
          printf "%s", (length(risen) > 1 ? "(" risen ")" : risen) }' <<<"$watch"
}
# On a loaded machine Wine may look at the screen too seldom to tell the hats apart as they
# rise: such a turn shows nothing wrong, and another is played (three at most). A wrong order
# fails at once.
for attempt in 1 2 3; do
    turn >"$work/order.txt"
    order=$(<"$work/order.txt")
    [[ $order == *"("* ]] || break
    echo "hats seen rising together ($order): once more"
    sleep 2
done
[[ $order == 321 ]] || fail "hats lifted in the order '$order', not 3, 2, 1"
sleep 1
board_is revealed 1 1 "${lifted[@]}"

echo "--- a close in the middle of a shuffle"
click 324 322
sleep 1
probe key close >/dev/null
closed_at=$SECONDS
probe wait-class IgraForm 1 || fail "the window went at once"
# The hats go on moving: of a few pictures a little apart, some differ.
moving=0
shot "$work/after-close-0.ppm"
for i in 1 2 3 4 5; do
    sleep 0.1
    shot "$work/after-close-$i.ppm"
    same "$work/after-close-0.ppm" "$work/after-close-$i.ppm" || moving=1
done
((moving == 1)) || fail "the hats stopped at the close"
status=0
timeout 60 tail --pid="$game" -f /dev/null || fail "the game did not end within 60 s of the close"
wait "$game" || status=$?
((status == 0)) || fail "the game ended with status $status"
echo "ended with status 0, $((SECONDS - closed_at)) s after the close"
wine_session_stop
trap - EXIT

echo "--- the board at 192 dpi"
wine_session_start 192 1600x1200
work=$WINE_SESSION_DIR
wine "$igra" &
game=$!
read_windows
[[ "$client_w x $client_h" == "1312 x 694" ]] || fail "client area at 192 dpi ${client_w}x$client_h, not 1312x694"
board_is "192-dpi dealt" 2 1 "${home[@]}"

echo "--- minimise and restore through the application's button, then its Close"
visible() { probe visible IgraForm | tr -d '\r'; }
probe syscommand IgraApplication minimize >/dev/null
sleep 0.5
[[ $(visible) == 0 ]] || fail "minimising the application left the form on screen"
probe syscommand IgraApplication restore >/dev/null
sleep 0.5
[[ $(visible) == 1 ]] || fail "restoring the application did not bring the form back"
probe syscommand IgraApplication close >/dev/null
status=0
timeout 30 tail --pid="$game" -f /dev/null || fail "the button's Close did not end the game"
wait "$game" || status=$?
((status == 0)) || fail "the game ended with status $status after the button's Close"

echo "--- the close box, clicked"
wine "$igra" &
game=$!
read_windows
read -r box_x box_y <<<"$(probe close-box IgraForm | tr -d '\r')"
[[ -n ${box_y:-} ]] || fail "the window has no close box"
probe click "$box_x" "$box_y" >/dev/null
status=0
timeout 30 tail --pid="$game" -f /dev/null || fail "the close box did not end the game"
wait "$game" || status=$?
((status == 0)) || fail "the game ended with status $status after the close box"
echo "PASS"
