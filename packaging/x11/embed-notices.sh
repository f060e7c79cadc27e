#!/usr/bin/env bash
# Puts the third-party notices into the linked X11 program: writes them from the map its linker
# wrote (packaging/notices/notices.sh) into NOTICES, then adds that text to PROGRAM as the section
# .igra.notices, which holds no code and is not loaded. Run right after the link, on the file the
# link wrote. When anything fails, PROGRAM and NOTICES are removed, so that no program without
# its notices is left to look up to date.
# Usage: embed-notices.sh OBJCOPY BUILD_FOLDER PROGRAM MAP NOTICES TITLE
#   OBJCOPY       the tool chain's objcopy (one that knows the program's architecture)
#   BUILD_FOLDER  the folder the linker ran in, against which the map's relative paths are read
set -euo pipefail
if (($# != 6)); then
    echo "Usage: embed-notices.sh OBJCOPY BUILD_FOLDER PROGRAM MAP NOTICES TITLE" >&2
    exit 2
fi
objcopy=$1 build=$2 program=$3 map=$4 notices=$5 title=$6
folder=$(realpath "$(dirname "$0")/../notices")
trap 'rm -f "$program" "$notices"' ERR
"$folder/notices.sh" --build "$build" "$map" "$folder" "$title" >"$notices"
"$objcopy" --add-section .igra.notices="$notices" --set-section-flags .igra.notices=readonly "$program"
