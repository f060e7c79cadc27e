#!/usr/bin/env bash
# Builds the browser build in build-web/ and prints, as its last two lines, the paths of
# build-web/page/igra.html (the whole game in one file, to open from disk or put anywhere) and of
# build-web/igra-VERSION-web.zip (the page for a web site: the same page as index.html, with its
# icons, web app manifest, service worker and the third-party notices beside it). The same commit
# gives the same bytes: every file in the archive carries the last commit's time
# (SOURCE_DATE_EPOCH), in name order, without extra attributes.
# Usage: packaging/web/package.sh   (scripts/package --web runs it)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-web
scripts/install-deps --web >&2

for tool in emcmake cmake zip; do
    if ! command -v "$tool" >/dev/null; then
        echo "package: $tool is missing (scripts/install-deps --web installs it)" >&2
        exit 1
    fi
done

SOURCE_DATE_EPOCH=$(scripts/source-date-epoch)
export SOURCE_DATE_EPOCH

# Everything but the paths goes to standard error, so that the output can be read by a script.
emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
cmake --build "$build" -j2 --target page >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
archive="$build/igra-$version-web.zip"
packaging/web/zip.sh "$build/page" "$build/hosted-files.txt" "$archive"
realpath "$build/page/igra.html"
realpath "$archive"
