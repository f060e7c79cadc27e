#!/usr/bin/env bash
# Builds the Windows files into build-windows/: igra.exe (self-contained, reproducible) and the
# installer igra-VERSION-x64.msi, and prints their paths as its last two lines.
# Usage: packaging/windows/package.sh   (scripts/package --windows)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-windows
scripts/install-deps --windows >&2
# The same commit gives the same bytes: the installer's times are the last commit's.
SOURCE_DATE_EPOCH=$(scripts/source-date-epoch)
export SOURCE_DATE_EPOCH
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=packaging/windows/toolchain-mingw64.cmake >&2
cmake --build "$build" -j2 --target igra msi >&2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for file in "$build/igra.exe" "$build/igra-$version-x64.msi"; do
    [[ -f $file ]] || { echo "package: $file was not built" >&2; exit 1; }
    realpath "$file"
done
