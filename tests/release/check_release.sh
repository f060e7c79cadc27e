#!/usr/bin/env bash
# A release folder (scripts/release) is whole: every file there and nothing else, each of its
# kind, every checksum passing, every file stating the changelog's version, release notes that
# name the commit and each download, and every time stamp in the files the commit's (as the
# tarball's packaging/source-date holds it). The X11 programs are
# executable, need nothing but the C library and carry notices that the release's notices hold.
# Usage: check_release.sh RELEASE_FOLDER
set -euo pipefail
folder=$(realpath "$1")
here=$(dirname "$0")
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# needs TOOL: stops, saying so, unless TOOL is installed.
needs() {
    command -v "$1" >/dev/null || { echo "FAIL: $1 is missing (scripts/install-deps --release installs it)" >&2; exit 1; }
}
needs file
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
    ["igra-$version-linux-x64"]="ELF 64-bit LSB pie executable, x86-64"
    ["igra-$version-linux-arm64"]="ELF 64-bit LSB pie executable, ARM aarch64"
    ["igra-$version-windows-x64.exe"]="PE32+ executable (GUI) x86-64"
    ["igra-$version-windows-x64.msi"]="Composite Document File V2 Document"
    ["igra-$version-browser.html"]="HTML document"
    ["igra-$version-website.zip"]="Zip archive data"
)
expected=("${!kinds[@]}" RELEASE-NOTES.md SHA256SUMS THIRD-PARTY-NOTICES.txt)
signed=false
[[ -e $folder/SHA256SUMS.asc ]] && signed=true && expected+=(SHA256SUMS.asc)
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
# The X11 programs start as they are, and ask the system for nothing but the C library.
for program in "$folder/igra-$version-linux-x64" "$folder/igra-$version-linux-arm64"; do
    [[ -f $program ]] || continue
    [[ -x $program ]] || fail "$(basename "$program") is not executable"
    bash "$here/../x11/check_file.sh" "$program" --within "$folder/THIRD-PARTY-NOTICES.txt" ||
        fail "$(basename "$program") does not pass its check"
done
[[ -s $folder/THIRD-PARTY-NOTICES.txt ]] || fail "THIRD-PARTY-NOTICES.txt is empty"
(cd "$folder" && sha256sum --quiet -c SHA256SUMS) || fail "a checksum does not pass"
listed=$((${#expected[@]} - 1))
$signed && listed=$((listed - 1))
[[ $(wc -l <"$folder/SHA256SUMS") -eq $listed ]] ||
    fail "SHA256SUMS does not list every other file (but its own signature)"
# Signed: both Windows files carry an Authenticode signature, and the notes name the OpenPGP key
# that made SHA256SUMS.asc. Unsigned: neither carries one, and the notes say so.
for name in "igra-$version-windows-x64.exe" "igra-$version-windows-x64.msi"; do
    [[ -f $folder/$name ]] || continue
    needs osslsigncode
    if osslsigncode extract-signature -in "$folder/$name" -out "$changelog.signature" >/dev/null 2>&1; then
        $signed || fail "$name is signed in a release whose SHA256SUMS is not"
        # The signature's digest is the file's (whoever's certificate it is: that needs its CA).
        report=$(osslsigncode verify -in "$folder/$name" 2>&1 || true)
        grep -q 'Calculated message digest' <<<"$report" && ! grep -q 'MISMATCH' <<<"$report" ||
            fail "$name does not match its signature"
    else
        ! $signed || fail "$name is not signed in a signed release"
    fi
    rm -f "$changelog.signature"
done
if $signed; then
    needs gpg
    issuer=$(gpg --batch --list-packets "$folder/SHA256SUMS.asc" 2>/dev/null | sed -n 's/.*issuer fpr v[0-9] \([0-9A-F]*\).*/\1/p' | head -n 1)
    [[ -n $issuer ]] || fail "SHA256SUMS.asc names no key"
    # With the key in the keyring, the signature is checked too.
    if gpg --batch --list-keys "$issuer" >/dev/null 2>&1; then
        gpg --batch --verify "$folder/SHA256SUMS.asc" "$folder/SHA256SUMS" 2>/dev/null ||
            fail "SHA256SUMS.asc is not a good signature of SHA256SUMS by $issuer"
    fi
    grep -qF "\`$issuer\`" "$folder/RELEASE-NOTES.md" || fail "the release notes do not name the key $issuer that signed SHA256SUMS"
else
    grep -qF "These files are not signed" "$folder/RELEASE-NOTES.md" || fail "the release notes do not say that the files are not signed"
fi
bash "$here/check_versions.sh" "$changelog" "${downloads[@]}" || fail "a file states another version"

# Every time stamp is the commit's: the files' own, the tarball's members', the packages' (their
# archive members, control and data files), the web site archive's members'.
epoch=$(tar -xzOf "$folder/igra-$version.tar.gz" "igra-$version/packaging/source-date") || epoch=
if [[ ! $epoch =~ ^[0-9]+$ ]]; then
    fail "the tarball's packaging/source-date holds no time"
else
    stamp=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
    # shellcheck disable=SC2016 # the backquotes are the notes' own
    [[ -n $(sed -n 's/^Cut from commit `\([0-9a-f]\{40,64\}\)`.*/\1/p' "$folder/RELEASE-NOTES.md") ]] ||
        fail "the release notes name no commit"
    # times NAME TIME...: fails unless every TIME ("YYYY-MM-DD HH:MM:SS", UTC) is the commit's.
    times() {
        local name=$1 others
        shift
        others=$(printf '%s\n' "$@" | awk -v s="$stamp" '$0 != s && !seen[$0]++ && ++n <= 3' | xargs)
        if [[ -z $others ]] && (($# > 0)); then echo "ok: $name: every time $stamp"; else fail "$name: times $others, not the commit's $stamp"; fi
    }
    mapfile -t seen < <(cd "$folder" && TZ=UTC stat -c '%y' -- * | cut -c1-19)
    times "the release's files" "${seen[@]}"
    # ar_times FILE: the member times of an ar archive (a Debian package), from each member's
    # header (60 bytes after the 8 of "!<arch>\n": the time in seconds at 16, the size at 48).
    ar_times() {
        local offset=8 length header
        length=$(stat -c %s "$1")
        while ((offset + 60 <= length)); do
            header=$(dd if="$1" bs=1 skip="$offset" count=60 status=none)
            TZ=UTC date -d "@$((10#${header:16:12}))" '+%Y-%m-%d %H:%M:%S'
            offset=$((offset + 60 + 10#${header:48:10}))
            ((offset % 2 == 0)) || offset=$((offset + 1))
        done
    }
    # tar_times [OPTION]: the member times of the tar archive on standard input.
    tar_times() { TZ=UTC tar -tv --full-time "$@" | awk '{ print $4 " " $5 }'; }
    mapfile -t seen < <(tar_times -z <"$folder/igra-$version.tar.gz")
    times "igra-$version.tar.gz" "${seen[@]}"
    for deb in "$folder"/*.deb; do
        [[ -f $deb ]] || continue
        mapfile -t seen < <(
            ar_times "$deb"
            dpkg-deb --ctrl-tarfile "$deb" | tar_times
            dpkg-deb --fsys-tarfile "$deb" | tar_times
        )
        times "$(basename "$deb")" "${seen[@]}"
    done
    # A zip archive keeps times to two seconds: a time within a second of the commit's is its.
    mapfile -t seen < <(TZ=UTC zipinfo -T "$folder/igra-$version-website.zip" |
        awk '$7 ~ /^[0-9]+\.[0-9]+$/ { t = $7; print substr(t, 1, 4) "-" substr(t, 5, 2) "-" substr(t, 7, 2) " " substr(t, 10, 2) ":" substr(t, 12, 2) ":" substr(t, 14, 2) }' |
        while read -r day time; do
            zipped=$(TZ=UTC date -d "$day $time" +%s)
            if ((zipped - epoch <= 1 && epoch - zipped <= 1)); then echo "$stamp"; else echo "$day $time"; fi
        done)
    times "igra-$version-website.zip" "${seen[@]}"
fi
echo "$failures failed"
((failures == 0))
