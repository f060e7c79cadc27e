#!/usr/bin/env bash
# The page and the web site's archive are reproducible: a second build from a fresh copy of the
# same sources, in another folder under another name and later (scripts/package --web there),
# gives the same igra.html and the same archive, byte for byte, as this build's page folder
# archived the same way. Both pages and the archive's index.html state the changelog's version.
# The archive holds exactly the files the service worker keeps, and the worker.
# Usage: page_reproducible.sh SOURCE_FOLDER PAGE_FOLDER HOSTED_LIST
set -euo pipefail
source_dir=$(realpath "$1")
page=$(realpath "$2")
list=$(realpath "$3")
fail() {
    echo "FAIL: $*"
    exit 1
}
[[ -f $page/igra.html && -f $page/index.html ]] || fail "no page in $page: build the target page first"
SOURCE_DATE_EPOCH=$("$source_dir/scripts/source-date-epoch")
export SOURCE_DATE_EPOCH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first=$work/first.zip
"$source_dir/packaging/web/zip.sh" "$page" "$list" "$first"

# The second build gets its own copy of the sources, with new file times, at least a second later.
sources=$work/other-sources
mkdir -p "$sources"
"$source_dir/scripts/tree-files" | tar -C "$source_dir" --null -T - -cf - | tar -C "$sources" -xmf -
sleep 1.1
mapfile -t second < <(cd "$sources" && TZ=Asia/Kolkata scripts/package --web 2>"$work/build.log" | tail -n 2) ||
    true
if [[ ${#second[@]} -ne 2 || ! -f ${second[1]:-} ]]; then
    tail -n 30 "$work/build.log"
    fail "the second build failed"
fi
status=0
other=$(dirname "${second[0]}")
# same NAME MINE OTHER: whether the two builds' files are the same.
same() {
    if cmp -s "$2" "$3"; then
        echo "ok: $1 the same, $(stat -c %s "$2") bytes"
    else
        echo "FAIL: $1 differs between the two builds"
        status=1
    fi
}
for name in igra.html index.html service-worker.js; do same "$name" "$page/$name" "$other/$name"; done
same "the archive" "$first" "${second[1]}"
# The worker's kept files (the names in its `files` object, one a line as worker.mjs writes
# them) and the worker itself against the archive's members.
kept=$(sed -n '/^const files = {$/,/^};$/s/^  "\([^"]*\)": "[^"]*",\{0,1\}$/\1/p' "$page/service-worker.js" |
    LC_ALL=C sort)
members=$(unzip -Z1 "$first" | LC_ALL=C sort)
expected=$(printf '%s\nservice-worker.js\n' "$kept" | LC_ALL=C sort)
if [[ -n $kept && $members == "$expected" ]]; then
    echo "ok: the archive holds the worker and exactly the $(wc -l <<<"$kept") files it keeps"
else
    echo "FAIL: the archive's members are not the worker and the files it keeps"
    diff <(echo "$expected") <(echo "$members") || true
    status=1
fi
bash "$source_dir/tests/release/check_versions.sh" "$source_dir/packaging/changelog" \
    "$page/igra.html" "$page/index.html" "$first" || status=1
exit "$status"
