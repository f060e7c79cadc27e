#!/usr/bin/env bash
# The X11 program needs nothing of the system but the C library: copied into an empty root
# that holds only the C library and its loader, it is started there (chroot) on an X server with
# openbox and plays a whole turn with real clicks, then is closed with its close box and ends
# with status 0.
#
# The display is reached through the X server's abstract socket: its name lives in the network
# namespace, which a chroot shares, and libxcb tries it first. So the root holds no socket file
# and nothing is mounted (nothing to be left mounted when the test stops halfway).
# An arm64 program runs under qemu: scripts/aarch64-namespace, which runs the arm64 suite,
# registers qemu's rule with the F flag (the kernel opens qemu when the rule is registered), so
# that a program inside a chroot is started by it without a copy of qemu in the root.
# Usage: test_empty_root.sh PATH/TO/igra   (as root, which chroot needs)
set -uo pipefail
GAME=$1
here=$(dirname "$0")
# shellcheck source=session.sh
source "$here/session.sh"
work=$(mktemp -d)
root=$work/root
trap end_session EXIT

[[ $(id -u) -eq 0 ]] || die "chroot needs root: run the test as root"
for tool in readelf chroot; do
    command -v "$tool" >/dev/null || die "$tool is missing (binutils, coreutils)"
done
[[ -f $GAME ]] || die "no program $GAME: build it first"

# The program's machine, its loader (the interpreter it names) and the libraries it needs.
machine=$(readelf -h "$GAME" 2>/dev/null | sed -n 's/^ *Machine: *//p')
case $machine in
*X86-64*) triplet=x86_64-linux-gnu ;;
AArch64) triplet=aarch64-linux-gnu ;;
*) die "$GAME is a program for '${machine:-no known machine}', not x86-64 or AArch64" ;;
esac
interpreter=$(readelf -l -W "$GAME" | sed -n 's/.*\[Requesting program interpreter: \(.*\)\]$/\1/p')
[[ -n $interpreter ]] || die "$GAME names no interpreter: it is not a dynamically linked program"
needed=$(readelf -d -W "$GAME" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | xargs)
echo "$machine program; interpreter $interpreter; needs: ${needed:-nothing}"

# The root: the program, glibc's loader where the program looks for it, and libc.so.6 where that
# loader looks for it, both taken from this system's glibc for the program's machine. Nothing
# else: any other library the program needs is missing there, and it cannot start.
mkdir -p "$root/lib/$triplet" "$root$(dirname "$interpreter")"
for file in "${interpreter##*/}" libc.so.6; do
    [[ -f /usr/lib/$triplet/$file ]] ||
        die "/usr/lib/$triplet/$file is missing: install the C library for $triplet (libc6, or libc6:arm64)"
done
cp "/usr/lib/$triplet/${interpreter##*/}" "$root$interpreter"
cp "/usr/lib/$triplet/libc.so.6" "$root/lib/$triplet/"
cp "$GAME" "$root/igra"
echo "the root holds: $(cd "$root" && find . -type f | sort | xargs)"

start_display
echo "# the game in the empty root"
# The game's own error stream is kept apart, to be shown when it does not start.
start_game sh -c 'exec "$@" 2>"$0"' "$work/stderr" \
    env -i DISPLAY="$DISPLAY" "$(command -v chroot)" "$root" /igra || {
    echo "the game's error stream:" >&2
    cat "$work/stderr" >&2
    die "the game did not open its window in the empty root"
}
check "the game runs inside the empty root" [ "$(readlink "/proc/$GAME_PID/root")" = "$root" ]
check "client area is 656x347" [ "$(client_size)" = 656x347 ]
shot "$work/dealt.png"
check_dealt "$work/dealt.png"

echo "# a whole turn"
click_at 324 322
finish_turn "$work"

echo "# closing"
close_window
wait_exit
check "exit status 0 after closing" [ "$EXIT_STATUS" = 0 ]
check "nothing printed" [ ! -s "$work/stderr" ]
echo "$passes passed, $failures failed"
exit $((failures > 0))
