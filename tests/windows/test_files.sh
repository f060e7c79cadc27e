#!/usr/bin/env bash
# The Windows files: igra.exe is a self-contained x64 GUI program that imports only DLLs every
# Windows 10 and 11 has and no function that opens a file or a registry key; it carries its
# icon at every size, its version and its manifest; a second build from a fresh copy of the
# sources gives the same bytes, and so does the installer; under Wine a run of the game leaves
# nothing behind, and the installer installs the program with its third-party notices beside
# it, starts it from its Start menu entry and uninstalls without a trace.
# Usage: test_files.sh SOURCE_FOLDER BUILD_FOLDER PROBE_EXE
set -euo pipefail
source_dir=$(realpath "$1") build=$(realpath "$2") probe_exe=$(realpath "$3")
exe=$build/igra.exe
# The version as the installer states it: the changelog's, in three numbers.
version=$("$source_dir/scripts/changelog-version")
msi=$build/igra-$version-x64.msi
[[ $version =~ ^[0-9]+\.[0-9]+$ ]] && version+=.0
source "$source_dir/tests/windows/wine-session.sh"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for tool in x86_64-w64-mingw32-objdump wrestool icotool msiinfo iconv; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps --windows installs it)"
done
[[ -f $exe && -f $msi ]] || fail "build igra.exe and the installer first (targets igra and msi)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "--- the executable's header and imports"
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -q 'file format pei-x86-64' <<<"$headers" || fail "not an x64 executable"
grep -qE 'Subsystem\s+00000002' <<<"$headers" || fail "not a GUI program"
grep -qE 'Time/Date\s+Thu Jan  1 00:00:00 1970' <<<"$headers" || fail "a link time stamp in the header"
dlls=$(awk '/DLL Name:/ { print toupper($3) }' <<<"$headers" | sort | tr '\n' ' ')
echo "imports: $dlls"
for dll in $dlls; do
    case $dll in
    KERNEL32.DLL | USER32.DLL | GDI32.DLL | WINMM.DLL | MSVCRT.DLL) ;;
    *) fail "imports $dll, which is not a system DLL of every Windows 10 and 11" ;;
    esac
done
# An imported function's line: its address, then the hint (and in newer binutils the ordinal
# before it), then its name.
functions=$(awk '/DLL Name/ { dll = $3; next }
    dll && NF >= 3 && $1 ~ /^[0-9a-f]+$/ && $NF !~ /^[0-9a-f]+$/ { print $NF }' <<<"$headers")
[[ $(wc -l <<<"$functions") -gt 50 ]] || fail "the import table could not be read"
opening=$(grep -E '^(Create|Open|Write|Delete|Copy|Move|Replace)File|^CreateDirectory|^Reg[A-Z]|^_?w?fopen|^_w?open$|^_w?sopen|^SH[A-Z]' <<<"$functions" || true)
[[ -z $opening ]] || fail "imports functions that open or change files or keys: $opening"

echo "--- the resources"
wrestool -x -t 14 "$exe" >"$scratch/icon.ico" || fail "no icon group"
sizes=$(icotool -l "$scratch/icon.ico" | sed 's/.*--width=\([0-9]*\).*--bit-depth=\([0-9]*\).*/\1x\2/' | sort -t x -k1,1n -k2,2n | tr '\n' ' ')
[[ $sizes == "16x32 24x32 32x4 32x32 48x32 64x32 96x32 128x32 256x32 " ]] || fail "icon sizes and depths: $sizes"
wrestool -x --raw -t 16 "$exe" | iconv -f UTF-16LE -t UTF-8 -c | tr -c '[:print:]' '\n' >"$scratch/version.txt"
for text in ProductName Igra "$version.0" igra.exe "Copyright (c) 2026 The Igra developers"; do
    grep -qF "$text" "$scratch/version.txt" || fail "the version resource lacks '$text'"
done
wrestool -x --raw -t 24 "$exe" >"$scratch/manifest.xml" || fail "no manifest"
for text in '>PerMonitorV2</dpiAwareness>' 'level="asInvoker"' \
    '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'; do
    grep -qF "$text" "$scratch/manifest.xml" || fail "the manifest lacks $text"
done

echo "--- a second build from a fresh copy of the sources"
SOURCE_DATE_EPOCH=$("$source_dir/scripts/source-date-epoch")
export SOURCE_DATE_EPOCH
mkdir -p "$scratch/sources"
"$source_dir/scripts/tree-files" | tar -C "$source_dir" --null -T - -cf - | tar -C "$scratch/sources" -xmf -
cmake -S "$scratch/sources" -B "$scratch/again" -G Ninja -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$scratch/sources/packaging/windows/toolchain-mingw64.cmake" >/dev/null
cmake --build "$scratch/again" --target igra msi >"$scratch/build.log" 2>&1 || {
    tail -n 20 "$scratch/build.log"
    fail "the second build failed"
}
cmp "$exe" "$scratch/again/igra.exe" || fail "igra.exe differs between two builds"
# The first installer may have been built with the clock of another commit: build it again,
# slowly (wixl starting 1.5 s late), which must change nothing: a loaded machine is slow too.
cmp <(msiinfo export "$msi" File) <(msiinfo export "$scratch/again/$(basename "$msi")" File) ||
    fail "the installers' file tables differ"
mkdir "$scratch/slow"
printf '#!/bin/sh\nsleep 1.5\nexec %s "$@"\n' "$(command -v wixl)" >"$scratch/slow/wixl"
chmod +x "$scratch/slow/wixl"
PATH="$scratch/slow:$PATH" "$source_dir/packaging/windows/build-msi.sh" "$build/msi/igra.wxs" \
    "$exe" "$scratch/first.msi" "The Igra developers" "$build/THIRD-PARTY-NOTICES.txt"
cmp "$scratch/first.msi" "$scratch/again/$(basename "$msi")" || fail "the installer differs between two builds"

# shellcheck source=tests/windows/wine-checks.sh
source "$source_dir/tests/windows/wine-checks.sh"
wine_session_start 96
# The session's exit trap replaced ours: both now.
trap 'wine_session_stop; rm -rf "$scratch"' EXIT
echo "--- a run of the game leaves nothing behind"
wine_check_clean_run "$exe" "$probe_exe" "$scratch"
echo "--- the installer"
wine_check_installer "$msi" "$exe" "$build/THIRD-PARTY-NOTICES.txt" "$version" "$probe_exe" "$scratch"
echo "PASS"
