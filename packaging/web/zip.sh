#!/usr/bin/env bash
# Writes the archive of the page for a web site from a built page folder: index.html and what it
# keeps beside itself (icons, web app manifest, service worker, third-party notices). The same
# files give the same bytes: every member carries SOURCE_DATE_EPOCH as its time, in UTC, with the
# same mode, in name order, without extra attributes.
# Usage: SOURCE_DATE_EPOCH=SECONDS packaging/web/zip.sh PAGE_FOLDER ARCHIVE
set -euo pipefail
page=$(realpath "$1")
archive=$(realpath -m "$2")
: "${SOURCE_DATE_EPOCH:?zip.sh: set SOURCE_DATE_EPOCH to the time the members carry}"
files=(THIRD-PARTY-NOTICES.txt icon-192.png icon-256.png icon-512.png icon-maskable-512.png
    index.html manifest.webmanifest service-worker.js)
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
for file in "${files[@]}"; do
    install -m 644 "$page/$file" "$staging/$file"
    touch -d "@$SOURCE_DATE_EPOCH" "$staging/$file"
done
rm -f "$archive"
# zip stores local times: UTC, so that the time zone does not enter the archive.
(cd "$staging" && printf '%s\n' "${files[@]}" | LC_ALL=C sort |
    TZ=UTC zip -X -D -q -9 -@ "$archive")
