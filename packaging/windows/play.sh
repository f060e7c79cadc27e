#!/usr/bin/env bash
# Builds igra.exe and starts it under Wine (in the user's own Wine prefix).
# Usage: packaging/windows/play.sh   (scripts/play --windows)
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps --windows
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=packaging/windows/toolchain-mingw64.cmake >/dev/null
cmake --build build-windows --target igra
# Wine's own notes and menu entries are of no use here.
WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml=" exec wine build-windows/igra.exe
