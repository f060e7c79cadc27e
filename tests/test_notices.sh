#!/usr/bin/env bash
# The third-party notices of a linked file: every input its linker's map shows belongs to a
# component with a notice, and each download made of the file carries exactly the notices
# written from that map; a map with an input that no component claims, and a component whose
# notice is missing, each stop the notices with a sentence that names them.
# Usage: test_notices.sh SOURCE_FOLDER MAP TITLE CARRIER... [-- COMPONENT...]
#   CARRIER    KIND:PATH, where the notices are carried: exe: (the resource NOTICES of a
#              Windows program), msi: (the file an installer installs), html: (the comment in a
#              page), text: (a file)
#   COMPONENT  a component the file holds outside the linker's view, as the build names it
set -euo pipefail
source_dir=$(realpath "$1") map=$2 title=$3
shift 3
carriers=()
while (($# > 0)) && [[ $1 != -- ]]; do
    carriers+=("$1")
    shift
done
(($# > 0)) && shift
extra=("$@")
notices=$source_dir/packaging/notices/notices.sh
folder=$source_dir/packaging/notices
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[[ -f $map ]] || fail "no link map $map: build the file first"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "--- the components the map shows"
"$notices" --list "$map" "$folder" "$title" "${extra[@]}" >"$scratch/components" ||
    fail "the map's inputs are not all covered by notices (above)"
cut -c1-200 "$scratch/components"
"$notices" "$map" "$folder" "$title" "${extra[@]}" >"$scratch/expected"
while IFS=: read -r component _; do
    grep -qxF "$(head -n 1 "$folder/$component.txt")" "$scratch/expected" ||
        fail "the notices lack the component $component"
done <"$scratch/components"

echo "--- the notices each download carries"
for carrier in "${carriers[@]}"; do
    kind=${carrier%%:*} path=${carrier#*:}
    [[ -f $path ]] || fail "$path is missing: build it first"
    case $kind in
    exe) wrestool -x --raw -t 10 -n NOTICES "$path" >"$scratch/carried" ;;
    msi)
        rm -rf "$scratch/msi"
        msiextract -C "$scratch/msi" "$path" >/dev/null
        find "$scratch/msi" -name THIRD-PARTY-NOTICES.txt -exec cat {} + >"$scratch/carried"
        ;;
    html) sed -n '/^<!--$/,/^-->$/{/^<!--$/d;/^-->$/d;p}' "$path" >"$scratch/carried" ;;
    text) cp "$path" "$scratch/carried" ;;
    *) fail "unknown carrier $carrier" ;;
    esac
    cmp -s "$scratch/expected" "$scratch/carried" ||
        fail "$path ($kind) does not carry the notices that the map asks for"
    echo "ok: $path"
done

echo "--- a component without a notice, an input that no component claims"
cp -r "$folder" "$scratch/notices"
first=$(head -n 1 "$scratch/components" | cut -d: -f1)
rm "$scratch/notices/$first.txt"
if "$notices" "$map" "$scratch/notices" "$title" "${extra[@]}" >/dev/null 2>"$scratch/error"; then
    fail "the notices were written without the notice of $first"
fi
grep -q "no notice for the component $first " "$scratch/error" ||
    fail "the failure does not name the component $first: $(cat "$scratch/error")"
{
    cat "$map"
    echo " /usr/lib/unknown/libunknown.a(unknown.o)"
} >"$scratch/map"
if "$notices" "$scratch/map" "$folder" "$title" "${extra[@]}" >/dev/null 2>"$scratch/error"; then
    fail "the notices were written for a map with an input that no component claims"
fi
grep -qF 'libunknown.a(unknown.o)' "$scratch/error" ||
    fail "the failure does not name the unclaimed input: $(cat "$scratch/error")"
echo "PASS"
