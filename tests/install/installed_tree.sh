#!/usr/bin/env bash
# The installed tree: installs the build into a temporary DESTDIR with prefix /usr and checks
# it as a desktop, a software centre's catalogue builder and man read it.
# Usage: installed_tree.sh BUILD_FOLDER APPLICATION_ID
set -euo pipefail
build=$1
id=$2

for tool in desktop-file-validate appstreamcli readelf man gzip cmake; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps --test)"; exit 1; }
done
if [[ ! -x /usr/libexec/appstreamcli-compose ]]; then
    echo "appstreamcli compose is missing (Debian package appstream-compose)"
    exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Installing follows any build of the game, even one of the game alone (as scripts/play makes):
# what the install rules take but the game does not need is made with it.
rm -f "$build"/packaging/*.gz
cmake --build "$build" --target igra >/dev/null
DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >/dev/null
usr=$tmp/root/usr

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Every file named by the application id, and the binary without a RUNPATH.
entry=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
manpage=$usr/share/man/man6/igra.6.gz
for file in "$usr/bin/igra" "$entry" "$metainfo" "$manpage" \
    "$usr/share/doc/igra/copyright" "$usr/share/doc/igra/changelog.gz"; do
    [[ -f "$file" ]] || fail "not installed: ${file#"$tmp/root"}"
done
for size in 32 48 64 128 256; do
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    dims=$(od -An -tu1 -j16 -N8 "$icon" 2>/dev/null | awk '{print $3*256+$4 "x" $7*256+$8}' || true)
    [[ "$dims" == "${size}x${size}" ]] || fail "icon at $size px is '${dims:-missing}'"
done
if readelf -d "$usr/bin/igra" | grep -Eq 'RUNPATH|RPATH'; then
    fail "the installed binary has a RUNPATH: $(readelf -d "$usr/bin/igra" | grep -E 'R(UN)?PATH')"
fi

# The desktop entry: clean for the validator, and naming the id, the binary and the WM_CLASS.
out=$(desktop-file-validate "$entry" 2>&1) || true
echo "desktop-file-validate: ${out:-(nothing)}"
[[ -z "$out" ]] || fail "desktop-file-validate reported the entry"
key() { sed -n "s/^$1=//p" "$entry"; }
[[ "$(key Icon)" == "$id" ]] || fail "Icon=$(key Icon), expected $id"
[[ "$(key Exec)" == igra ]] || fail "Exec=$(key Exec), expected igra"
[[ "$(key StartupWMClass)" == Igra ]] || fail "StartupWMClass=$(key StartupWMClass)"

# The metainfo: valid, with no error and no warning. Its only infos and pedantic notes may be
# these: the id's capital letter and, from appstream 1.0 on, <developer_name> being deprecated
# for a <developer> element (missing, then) that appstream 0.16 does not know.
known_infos='cid-contains-uppercase-letter|developer-name-tag-deprecated|developer-info-missing'
out=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1) || fail "appstreamcli validate failed"
echo "appstreamcli validate --pedantic: $out"
remarks=$(grep -E '^[EW]: ' <<<"$out" || true)
[[ -z "$remarks" ]] || fail "metainfo errors or warnings: $remarks"
remarks=$(grep -E '^[IP]: ' <<<"$out" | grep -Ev " ($known_infos)( |\$)" || true)
[[ -z "$remarks" ]] || fail "metainfo remarks: $remarks"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "metainfo launchable is not $id.desktop"

# A software centre's catalogue: the component is taken, with its icons found.
if ! out=$(timeout 120 appstreamcli compose --no-net --no-color --prefix=/usr \
    --result-root="$tmp/catalogue" --hints-dir="$tmp/hints" --origin=igra "$tmp/root" 2>&1); then
    fail "appstreamcli compose failed: $out"
fi
zcat "$tmp/catalogue/usr/share/swcatalog/xml/igra.xml.gz" 2>/dev/null | grep -q "<id>$id</id>" ||
    fail "the composed catalogue lacks $id"
for size in 64 128; do
    [[ -f "$tmp/catalogue/usr/share/swcatalog/icons/igra/${size}x${size}/$id.png" ]] ||
        fail "compose found no ${size}x${size} icon"
done
# The hints file lists every tag it knows first; the component's own hints follow "- Unit:".
hints=$(sed -n '/^- Unit:/,$p' "$tmp/hints/igra.hints.yaml" 2>/dev/null | sed -n 's/^ *- tag: //p' || true)
echo "appstreamcli compose hints: ${hints:-(none)}"
# The validator's infos come back as hints named asv-TAG; nothing else may.
[[ -z "$(grep -Ev "^asv-($known_infos)\$" <<<"$hints" || true)" ]] ||
    fail "compose hints: $hints"

# The manual page: compressed, and rendered by man without a warning.
gzip -t "$manpage" || fail "the manual page is not gzip data"
out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null) || fail "man failed"
[[ -z "$out" ]] || fail "man warns: $out"

[[ $failures -eq 0 ]] && echo "installed tree: all checks passed"
exit $((failures > 0))
