#!/usr/bin/env bash
# The link check on a fixture of good and broken links (tests/docs/fixture): it fails, and names
# exactly the broken ones, each with its file and line; the good ones (headings with an em dash,
# Cyrillic, code or a link, repeated headings, setext headings, HTML anchors, percent-encoding)
# pass, and links in code pass unread.
# Usage: links_fixture.sh
set -euo pipefail
here=$(dirname "$(realpath "$0")")
status=0
output=$(bash "$here/links.sh" "$here/fixture") || status=$?
if ((status != 1)); then
    echo "$output"
    echo "FAIL: the link check ended with status $status on broken links, not 1"
    exit 1
fi
expected='FAIL: README.md:27: docs/missing.md leads nowhere (no file docs/missing.md)
FAIL: README.md:27: docs/guide.md#no-such leads nowhere (no heading #no-such in docs/guide.md)
FAIL: README.md:28: docs/guide.md#notes-2 leads nowhere (no heading #notes-2 in docs/guide.md)
FAIL: README.md:28: docs/guide.md#fenced leads nowhere (no heading #fenced in docs/guide.md)
FAIL: README.md:29: ../../outside.md leads out of the tree
FAIL: README.md:29: docs/#notes names an anchor in a folder
FAIL: README.md:30: docs/notes.txt#top names an anchor in docs/notes.txt, which has no headings
FAIL: README.md:31: #Good leads nowhere (no heading #Good in README.md)
FAIL: README.md:31: docs/missing.png leads nowhere (no file docs/missing.png)'
if ! diff <(echo "$expected") <(grep '^FAIL' <<<"$output"); then
    echo "FAIL: the link check's findings on the fixture differ from those expected (< expected, > found)"
    exit 1
fi
echo "ok: the link check names the nine broken links of the fixture and passes the rest"
