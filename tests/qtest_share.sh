#!/usr/bin/env bash
# Runs a share of a Qt Test program's test functions, so that a long program can run as several
# tests side by side: of the functions it lists (-functions), less those named after SHARES
# (which a test of their own runs), every SHARES-th from the SHARE-th (counted from 1). Every
# function is in exactly one share, new ones included.
# Usage: qtest_share.sh PROGRAM SHARE SHARES [FUNCTION_LEFT_OUT...]
set -euo pipefail
program=$1 share=$2 shares=$3
shift 3
mapfile -t listed < <("$program" -functions 2>/dev/null | sed -n 's/^\([A-Za-z_][A-Za-z0-9_]*\)()$/\1/p')
((${#listed[@]} > 0)) || { echo "FAIL: $program lists no test function"; exit 1; }
kept=()
for name in "${listed[@]}"; do
    [[ " $* " == *" $name "* ]] || kept+=("$name")
done
mine=()
for ((i = share - 1; i < ${#kept[@]}; i += shares)); do
    mine+=("${kept[i]}")
done
((${#mine[@]} > 0)) || { echo "FAIL: share $share of $shares of $program holds no test function"; exit 1; }
echo "share $share of $shares: ${mine[*]}"
exec "$program" "${mine[@]}"
