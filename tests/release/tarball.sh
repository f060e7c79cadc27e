#!/usr/bin/env bash
# The source tarball (scripts/tarball): exactly the commit's tracked files under igra-VERSION/,
# packaging/source-date holding the commit's time, and the same bytes when made again later,
# elsewhere, under another time zone and file mask. Skipped (77) outside a git clone, where there
# is no commit to make it from.
# Usage: tarball.sh SOURCE_FOLDER
set -euo pipefail
source_dir=$(realpath "$1")
if [[ $(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null) != "$source_dir" ]]; then
    echo "SKIP: $source_dir is not a git clone"
    exit 77
fi
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
commit=$(git -C "$source_dir" rev-parse HEAD)
first=$("$source_dir/scripts/tarball" "$work/first" "$commit")
sleep 1.1
second=$(cd "$work" && umask 077 && TZ=Pacific/Kiritimati "$source_dir/scripts/tarball" "$work/second" "$commit")
echo "tarball: $(basename "$first"), $(stat -c %s "$first") bytes"
cmp "$first" "$second" && echo "ok: the same bytes when made again" || fail "a second tarball of $commit differs"

version=$(basename "$first" .tar.gz)
[[ $version == igra-* ]] || fail "the file $(basename "$first") is not named igra-VERSION.tar.gz"
[[ $(od -An -tx1 -j4 -N4 "$first" | tr -d ' ') == 00000000 ]] || fail "the gzip header holds a time"
diff <(git -C "$source_dir" ls-tree -r --name-only "$commit" | sed "s|^|$version/|" | LC_ALL=C sort) \
    <(tar -tzf "$first" | grep -v '/$' | LC_ALL=C sort) >"$work/diff" &&
    echo "ok: exactly the commit's tracked files, under $version/" ||
    { cat "$work/diff"; fail "the tarball's files are not the commit's (< the commit's, > the tarball's)"; }
stamp=$(tar -xzOf "$first" "$version/packaging/source-date")
[[ $stamp == "$(git -C "$source_dir" log -1 --format=%ct "$commit")" ]] &&
    echo "ok: packaging/source-date holds the commit's time" || fail "packaging/source-date holds '$stamp'"
owners=$(tar -tzvf "$first" | awk '{ print $2 }' | sort -u | xargs)
[[ $owners == root/root ]] || fail "members owned by $owners"
echo "$failures failed"
((failures == 0))
