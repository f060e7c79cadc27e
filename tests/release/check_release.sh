#!/usr/bin/env bash
# A release folder (scripts/release) is whole: every file there and nothing else, each of its
# kind, every checksum passing, every file stating the changelog's version, and release notes that
# name each download.
# Usage: check_release.sh RELEASE_FOLDER
set -euo pipefail
folder=$(realpath "$1")
here=$(dirname "$0")
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
command -v file >/dev/null || { echo "FAIL: file is missing (apt-get install file)" >&2; exit 1; }
version=${folder##*/igra-}
changelog=$(mktemp)
trap 'rm -f "$changelog"' EXIT
tar -xzOf "$folder/igra-$version.tar.gz" "igra-$version/packaging/changelog" >"$changelog" ||
    fail "the tarball holds no packaging/changelog"

# Each download with the start of what file(1) says of its kind.
declare -A kinds=(
    ["igra-$version.tar.gz"]="gzip compressed data, max compression"
    ["igra-$version-debian12-amd64.deb"]="Debian binary package"
    ["igra-$version-debian12-arm64.deb"]="Debian binary package"
    ["igra-$version-debian13-amd64.deb"]="Debian binary package"
    ["igra-$version-debian13-arm64.deb"]="Debian binary package"
    ["igra-$version-windows-x64.exe"]="PE32+ executable (GUI) x86-64"
    ["igra-$version-windows-x64.msi"]="Composite Document File V2 Document"
    ["igra-$version-browser.html"]="HTML document"
    ["igra-$version-website.zip"]="Zip archive data"
)
expected=("${!kinds[@]}" RELEASE-NOTES.md SHA256SUMS THIRD-PARTY-NOTICES.txt)
diff <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort) <(cd "$folder" && LC_ALL=C ls -A) ||
    fail "the folder does not hold exactly the release's files (< missing, > extra)"
downloads=()
for name in "${!kinds[@]}"; do
    [[ -f $folder/$name ]] || continue
    downloads+=("$folder/$name")
    kind=$(file -b "$folder/$name")
    if [[ $kind == "${kinds[$name]}"* ]]; then echo "ok: $name: $kind"; else fail "$name is '$kind'"; fi
    grep -qF "\`$name\`" "$folder/RELEASE-NOTES.md" || fail "the release notes do not name $name"
done
# The Debian packages are each for the architecture their name says.
for deb in "$folder"/*.deb; do
    [[ -f $deb ]] || continue
    architecture=$(dpkg-deb -f "$deb" Architecture)
    [[ $deb == *-"$architecture".deb ]] || fail "$(basename "$deb") is for $architecture"
    release=$(basename "$deb" | sed 's/.*-debian\([0-9]*\)-.*/\1/')
    [[ $(dpkg-deb -f "$deb" Version) == "$version+deb$release" ]] ||
        fail "$(basename "$deb") has the version $(dpkg-deb -f "$deb" Version)"
done
[[ -s $folder/THIRD-PARTY-NOTICES.txt ]] || fail "THIRD-PARTY-NOTICES.txt is empty"
(cd "$folder" && sha256sum --quiet -c SHA256SUMS) || fail "a checksum does not pass"
[[ $(wc -l <"$folder/SHA256SUMS") -eq $((${#expected[@]} - 1)) ]] || fail "SHA256SUMS does not list every other file"
bash "$here/check_versions.sh" "$changelog" "${downloads[@]}" || fail "a file states another version"
echo "$failures failed"
((failures == 0))
