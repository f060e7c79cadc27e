#!/usr/bin/env bash
# Builds the X11 program, optimised and stripped, with its third-party
# notices inside, as igra-VERSION-linux-x64 in build-x11/ and igra-VERSION-linux-arm64
# (cross-built) in build-x11-arm64/: the folders the suites build in, so that a release
# after the suites builds little again. Prints the two files' paths as its last two lines, x64
# first, then arm64; the rest goes to standard error. Runs on an amd64 machine.
# Usage: packaging/x11/package.sh   (scripts/package --x11)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [[ $(dpkg --print-architecture) != amd64 ]]; then
    echo "package: the X11 programs are built on an amd64 machine (arm64 cross-built), not on $(dpkg --print-architecture)" >&2
    exit 1
fi
scripts/install-deps --package --arm64 >&2
version=$(scripts/changelog-version --version)
# The same commit gives the same bytes (the build's only clock is the commit's).
SOURCE_DATE_EPOCH=$(scripts/source-date-epoch)
export SOURCE_DATE_EPOCH

files=()
for architecture in x64 arm64; do
    build="build-x11" options=()
    if [[ $architecture == arm64 ]]; then
        build="build-x11-arm64"
        options=(--no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=packaging/arm64/toolchain-aarch64.cmake)
    fi
    cmake -S . -B "$build" -G Ninja -DIGRA_SIDE=x11 -DCMAKE_BUILD_TYPE=Release "${options[@]}" >&2
    cmake --build "$build" -j2 --target igra >&2
    [[ -f $build/igra ]] || { echo "package: $build/igra was not built" >&2; exit 1; }
    # The file under its release name, beside the build's (a file of an older version goes).
    rm -f "$build"/igra-*-linux-"$architecture"
    cp "$build/igra" "$build/igra-$version-linux-$architecture"
    files+=("$(realpath "$build/igra-$version-linux-$architecture")")
done
printf '%s\n' "${files[@]}"
