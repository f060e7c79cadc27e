#!/usr/bin/env bash
# Prints the third-party notices that the X11 program carries in its section .igra.notices, for a
# program of any architecture (readelf reads them all); fails with a sentence when it has none.
# Usage: notices-section.sh FILE
set -euo pipefail
file=$1
section=$(readelf -S -W "$file" | sed 's/^ *\[ *[0-9]*\] *//' | awk '$1 == ".igra.notices" { print $4, $5 }')
[[ -n $section ]] || { echo "$file has no section .igra.notices" >&2; exit 1; }
read -r offset length <<<"$section"
dd if="$file" iflag=skip_bytes,count_bytes skip=$((0x$offset)) count=$((0x$length)) status=none
