#!/usr/bin/env bash
# The X11 program's pictures reach the X server right by either path, on three servers: one
# that offers shared memory (MIT-SHM) over its local socket, where the pictures go through shared
# memory unless a test asks for the socket; one without the extension (as some remote and nested
# servers are), and one reached over TCP (as a display forwarded by ssh is, whose server cannot
# map the program's memory), where they go through the socket whatever is asked. On each, the
# window's pixels on the server equal the composed picture after each motion, the motions sent
# by the two paths in turn (image_paths), and nothing is said on the error stream.
# Usage: test_image_paths.sh PATH/TO/image_paths
set -uo pipefail
TEST=$1
here=$(dirname "$0")
# shellcheck source=../xserver/session.sh
source "$here/../xserver/session.sh"
[[ -x $TEST ]] || die "$TEST is not a program to run (build the target image_paths)"
said=$(mktemp)
trap 'stop_display; rm -f "$said"' EXIT

# Each case: its name, the server's options, how the display is named (":" for the local
# socket, "127.0.0.1:" over TCP), and the path the pictures can take there.
cases=(
    "MIT-SHM over the local socket|-nolisten tcp|:|shared"
    "a server without MIT-SHM|-nolisten tcp -extension MIT-SHM|:|socket"
    "over TCP|-listen tcp|127.0.0.1:|socket"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name options prefix path <<<"$case"
    echo "# $name"
    # shellcheck disable=SC2086 # the options are words
    start_xvfb $options || die "no X server ($name) to test on"
    status=0
    DISPLAY=$prefix${XVFB_DISPLAY#:} timeout 60 "$TEST" "--expect=$path" 2>"$said" || status=$?
    check "$name: the pictures on the server are the composed ones ($path)" [ "$status" = 0 ]
    check "$name: nothing said" [ ! -s "$said" ]
    [[ -s $said ]] && sed 's/^/  said: /' "$said" >&2
    stop_round
done
echo "$passes passed, $failures failed"
exit $((failures > 0))
