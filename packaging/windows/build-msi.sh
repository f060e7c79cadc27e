#!/usr/bin/env bash
# Builds the installer from its configured WiX source (which names igra.exe beside it) with
# msitools' wixl, reproducibly: the package's times are SOURCE_DATE_EPOCH's (wixl and msibuild
# take the clock's; faketime stops the clock at that time, so that a slow run, one that crosses
# a second, writes the same bytes), and its package code, which wixl draws at random, is derived
# from the executable's bytes, so the same igra.exe always gives the same MSI.
# Usage: build-msi.sh WXS_FILE IGRA_EXE OUTPUT.msi PUBLISHER [FILE...]
#   FILE: another file the source names by its name alone (the third-party notices), packed as
#   igra.exe is
set -euo pipefail
wxs=$1 exe=$2 out=$3 publisher=$4
shift 4
for tool in wixl msibuild faketime sha256sum; do
    command -v "$tool" >/dev/null ||
        { echo "build-msi: $tool is missing (scripts/install-deps --windows installs it)" >&2; exit 1; }
done
epoch=$("$(dirname "$0")/../../scripts/source-date-epoch")
stamp=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
rm -f "$out"
# The cabinet records each file's modification time: the copies wixl packs have the fixed one.
cp "$exe" "$(dirname "$wxs")/igra.exe"
touch -d "@$epoch" "$(dirname "$wxs")/igra.exe"
for file in "$@"; do
    cp "$file" "$(dirname "$wxs")/"
    touch -d "@$epoch" "$(dirname "$wxs")/$(basename "$file")"
done
(cd "$(dirname "$wxs")" && TZ=UTC faketime -f "$stamp" wixl -a x64 -o "$(realpath -m "$out")" "$(basename "$wxs")")
# A GUID from the executable's hash: the version-4 layout, filled from the hash's digits.
hash=$(sha256sum "$exe" | cut -c1-32 | tr a-f A-F)
code="{${hash:0:8}-${hash:8:4}-4${hash:13:3}-8${hash:17:3}-${hash:20:12}}"
# The summary information again, with the same subject, author and template as wixl wrote, and
# the package code.
TZ=UTC faketime -f "$stamp" msibuild "$out" -s "Igra" "$publisher" "x64;1033" "$code"
