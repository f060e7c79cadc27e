#!/usr/bin/env bash
# Writes the archive of the page for a web site from a built page folder: the files the build's
# list names (index.html and what it keeps beside itself: icons, web app manifest, service
# worker, third-party notices; the same list the worker is made from). The same files give the
# same bytes: every member carries SOURCE_DATE_EPOCH as its time, in UTC, with the same mode, in
# name order, without extra attributes.
# Usage: SOURCE_DATE_EPOCH=SECONDS packaging/web/zip.sh PAGE_FOLDER LIST ARCHIVE
#        (LIST: the build's hosted-files.txt, one file name a line)
set -euo pipefail
if (($# != 3)); then
    echo "Usage: SOURCE_DATE_EPOCH=SECONDS $0 PAGE_FOLDER LIST ARCHIVE" >&2
    exit 2
fi
page=$(realpath "$1")
list=$2
archive=$(realpath -m "$3")
: "${SOURCE_DATE_EPOCH:?zip.sh: set SOURCE_DATE_EPOCH to the time the members carry}"
mapfile -t files <"$list"
if ((${#files[@]} == 0)); then
    echo "zip.sh: $list names no file" >&2
    exit 1
fi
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
