#!/usr/bin/env bash
# The X11 program reads and writes no file and opens no connection beyond the display: a
# whole turn under strace, then closed with its close box. Allowed are what the loader opens to
# start it (its cache and the C library, wherever it looks for them), reading the X authority
# file, and one connection of the local kind to the display's socket; any other file opened, or
# tried and not found, any file opened for writing, any other socket fails the test. The memory
# the pictures are shared through with the X server is the program's own (a memfd, sized once),
# no file: it is made, sized and handed to the server over that connection.
# Usage: test_files_touched.sh PATH/TO/igra
set -uo pipefail
GAME=$1
here=$(dirname "$0")
# shellcheck source=../xserver/session.sh
source "$here/../xserver/session.sh"
command -v strace >/dev/null || die "strace is missing (scripts/install-deps --test)"
work=$(mktemp -d)
cleanup() {
    stop_display
    rm -rf "$work"
}
trap cleanup EXIT
start_display
export XAUTHORITY=$work/cookies
touch "$XAUTHORITY"
trace=$work/trace

echo "# a turn under strace"
start_game strace -f -qq -e trace=%file,%network,%desc -o "$trace" "$GAME" || exit 1
click_at 324 322
wait_still
click_at 320 174
wait_still
close_window
wait_exit
check "exit status 0 after closing" [ "$EXIT_STATUS" = 0 ]

# The shared memory's descriptors, whose sizing is no file's.
memfds=$(sed -nE 's/.*memfd_create\("igra-images", MFD_CLOEXEC\) = ([0-9]+)$/\1/p' "$trace")
check "the pictures' memory is a memfd of the program's own" [ -n "$memfds" ]
handed=$(grep -E "sendmsg\(.*cmsg_type=SCM_RIGHTS, cmsg_data=\[(${memfds//$'\n'/|})\]" "$trace")
check "that memory handed to the X server over its connection" [ -n "$handed" ]
# The calls that name a file, less the loader's: its cache and the C library, read, in whichever
# folders of its search path it looks for them. Only there may an open fail: any other file the
# program tries to open, found or not, is a file it means to read or write.
opened=$(grep -E '(open|openat|creat|mkdir|unlink|rename|truncate|symlink|link)\(' "$trace" |
    grep -v -e '"/etc/ld\.so\.cache", O_RDONLY' -e '"/[^"]*/libc\.so\.6", O_RDONLY' |
    grep -vE "ftruncate\((${memfds//$'\n'/|}), ")
authority=$(grep -F "\"$XAUTHORITY\"" <<<"$opened")
others=$(grep -vF "\"$XAUTHORITY\"" <<<"$opened")
echo "files opened beyond the loader's: ${opened:-none}"
check "nothing opened but the X authority file" [ -z "$others" ]
check "the X authority file only read" bash -c '! grep -qE "O_(WRONLY|RDWR|CREAT)" <<<"$1"' _ "$authority"
sockets=$(grep -E '(^|[ 0-9])socket\(' "$trace")
echo "sockets: $(wc -l <<<"$sockets")"
check "every socket of the local kind" bash -c '! grep -v "AF_UNIX" <<<"$1" | grep -q .' _ "$sockets"
connects=$(grep -E 'connect\(' "$trace" | grep -v '= -1')
check "one connection, to the display's socket" \
    bash -c '[ "$(grep -c . <<<"$1")" = 1 ] && grep -q "/tmp/.X11-unix/X" <<<"$1"' _ "$connects"
rm -rf "$work"
echo "$passes passed, $failures failed"
exit $((failures > 0))
