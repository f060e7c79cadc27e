#!/usr/bin/env bash
# Real-window test: the Qt program and the X11 program show the dealt board pixel for pixel the
# same at 1x, 1.25x and 2x (Xft.dpi 96, 120 and 192), both composing it with soft/. The coin each
# deals is chosen at random, so the board is compared with the three coins' places left out, and
# the coin each shows is compared with the other's.
# Usage: test_same_pixels.sh PATH/TO/QT/igra PATH/TO/X11/igra
set -uo pipefail
QT_PROGRAM=$1
X11_PROGRAM=$2
here=$(dirname "$0")
# shellcheck source=session.sh
source "$here/session.sh"
for program in "$QT_PROGRAM" "$X11_PROGRAM"; do
    [[ -x $program ]] || die "no program at $program (the suite's build makes both)"
done
command -v compare >/dev/null || die "ImageMagick's compare is missing (scripts/install-deps --test)"
work=$(mktemp -d)
start_display

# The coins' places in client pixels: left, top (each 80 x 80).
coins=("78 166" "280 130" "480 170")

# device_rect SCALE LEFT TOP WIDTH HEIGHT: the rectangle on the device pixels, each edge rounded
# to the nearest, as "WxH+X+Y".
device_rect() {
    awk -v s="$1" -v l="$2" -v t="$3" -v w="$4" -v h="$5" 'function r(v) { return int(v * s + 0.5) }
        BEGIN { printf "%dx%d+%d+%d\n", r(l + w) - r(l), r(t + h) - r(t), r(l), r(t) }'
}

# shown_coin FILE SCALE: the device rectangle of the one coin the picture shows, or nothing.
shown_coin() {
    local place left top colour found=""
    for place in "${coins[@]}"; do
        read -r left top <<<"$place"
        colour=$(pixels "$1" "$(awk -v s="$2" -v x=$((left + 40)) -v y=$((top + 40)) 'BEGIN { printf "%d,%d", x * s, y * s }')")
        if is_gold "$colour"; then
            [[ -z $found ]] || return 1
            found=$(device_rect "$2" "$left" "$top" 80 80)
        fi
    done
    echo "$found"
}

# board FILE SCALE OUT: the picture with the three coins' places painted black.
board() {
    local args=() place left top w h x y
    for place in "${coins[@]}"; do
        read -r left top <<<"$place"
        IFS=x+ read -r w h x y <<<"$(device_rect "$2" "$left" "$top" 80 80)"
        args+=(-draw "rectangle $x,$y,$((x + w - 1)),$((y + h - 1))")
    done
    convert "$1" -fill black "${args[@]}" "$3"
}

for step in "96 1 656x347" "120 1.25 820x434" "192 2 1312x694"; do
    read -r dpi scale size <<<"$step"
    echo "# at Xft.dpi $dpi (scale $scale)"
    set_dpi "$dpi"
    for side in qt x11; do
        program=$QT_PROGRAM
        [[ $side == x11 ]] && program=$X11_PROGRAM
        start_game "$program" || continue
        check "$side: client area is $size" [ "$(client_size)" = "$size" ]
        shot "$work/$side-$dpi.png"
        close_window
        wait_exit
    done
    [[ -s $work/qt-$dpi.png && -s $work/x11-$dpi.png ]] || {
        fail "no picture of both programs at Xft.dpi $dpi"
        continue
    }
    board "$work/qt-$dpi.png" "$scale" "$work/qt-board.png"
    board "$work/x11-$dpi.png" "$scale" "$work/x11-board.png"
    differ=$(compare -metric AE "$work/qt-board.png" "$work/x11-board.png" null: 2>&1)
    check "the board, coins' places aside, the same pixel for pixel ($differ differ)" [ "$differ" = 0 ]
    qt_coin=$(shown_coin "$work/qt-$dpi.png" "$scale")
    x11_coin=$(shown_coin "$work/x11-$dpi.png" "$scale")
    check "the Qt program shows one coin ($qt_coin)" [ -n "$qt_coin" ]
    check "the X11 program shows one coin ($x11_coin)" [ -n "$x11_coin" ]
    if [[ -n $qt_coin && -n $x11_coin ]]; then
        differ=$(compare -metric AE "$work/qt-$dpi.png[$qt_coin]" "$work/x11-$dpi.png[$x11_coin]" null: 2>&1)
        check "the coin shown the same pixel for pixel ($differ differ)" [ "$differ" = 0 ]
    fi
done
set_dpi

rm -rf "$work"
echo "$passes passed, $failures failed"
exit $((failures > 0))
