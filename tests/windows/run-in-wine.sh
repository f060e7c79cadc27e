#!/usr/bin/env bash
# Runs a Windows program under Wine in a session of its own (its own X server and prefix) and
# ends with the program's exit status: the emulator CTest runs the Windows tests with.
# Usage: run-in-wine.sh PROGRAM.exe [ARGUMENT...]
set -euo pipefail
source "$(dirname "$0")/wine-session.sh"
wine_session_start
status=0
timeout "${IGRA_WINE_TIMEOUT:-600}" wine "$@" || status=$?
exit "$status"
