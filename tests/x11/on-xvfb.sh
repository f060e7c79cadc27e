#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, no window manager), which it stops afterwards
# whatever the command's end; the command's status is its own.
# Usage: on-xvfb.sh COMMAND...
set -euo pipefail
command -v Xvfb >/dev/null || { echo "on-xvfb.sh: Xvfb is missing (scripts/install-deps --test)" >&2; exit 1; }
numberfile=$(mktemp)
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$numberfile" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$numberfile"' EXIT
for _ in $(seq 200); do
    [[ -s $numberfile ]] && break
    kill -0 "$server" 2>/dev/null || { echo "on-xvfb.sh: Xvfb ended at start" >&2; exit 1; }
    sleep 0.05
done
[[ -s $numberfile ]] || { echo "on-xvfb.sh: Xvfb gave no display within 10 s" >&2; exit 1; }
status=0
DISPLAY=:$(head -n 1 "$numberfile") "$@" || status=$?
exit "$status"
