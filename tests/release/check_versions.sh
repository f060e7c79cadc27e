#!/usr/bin/env bash
# Every file that states the game's version states the changelog's latest: the Debian package's
# version, its AppStream release and its manual page; the Windows program's version resource and
# the installer's product version; the page's version; the source tarball's folder; the name the
# X11 program's notices give it. The version is
# read here from the changelog itself, not from the build, so that a build that takes it wrongly
# fails.
# Usage: check_versions.sh CHANGELOG FILE...   (.deb, .exe, .msi, .html, .zip, .tar.gz, and the
#                                               X11 programs, *-linux-x64 and *-linux-arm64)
set -euo pipefail
changelog=$1
shift
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
version=$("$(dirname "$0")/../../scripts/changelog-version" "$changelog") || { echo "FAIL: no version" >&2; exit 1; }
# Windows takes three numbers (1.0 is 1.0.0).
three=$version
[[ $three =~ ^[0-9]+\.[0-9]+$ ]] && three+=.0
echo "the changelog's version: $version"
(($# > 0)) || { echo "FAIL: no file to check" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# page_version FILE: the version the page states (its meta element named version).
page_version() { sed -n 's/.*<meta name="version" content="\([^"]*\)">.*/\1/p' "$1" | head -n 1; }

# same WHAT SEEN: fails when SEEN is not the version.
same() {
    if [[ $2 == "$version" ]]; then echo "ok: $1 $2"; else fail "$1 states '${2}', not $version"; fi
}

for file; do
    [[ -f $file ]] || { fail "$file is missing"; continue; }
    name=$(basename "$file")
    case $name in
    *.deb)
        same "$name: package version" "$(dpkg-deb -f "$file" Version | sed 's/+deb[0-9]*$//')"
        dpkg-deb --fsys-tarfile "$file" | tar -x -C "$scratch" --wildcards './usr/share/metainfo/*' ./usr/share/man/man6/igra.6.gz
        same "$name: AppStream release" "$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$scratch"/usr/share/metainfo/*.xml | head -n 1)"
        same "$name: manual page" "$(zcat "$scratch/usr/share/man/man6/igra.6.gz" | sed -n 's/^\.TH .* "Igra \([^"]*\)".*/\1/p')"
        rm -rf "${scratch:?}"/*
        ;;
    *.exe)
        wrestool -x --raw -t 16 "$file" | iconv -f UTF-16LE -t UTF-8 -c | tr -c '[:print:]' '\n' | grep -v '^$' >"$scratch/version.txt"
        for field in FileVersion ProductVersion; do
            seen=$(grep -A1 -x "$field" "$scratch/version.txt" | tail -n 1)
            [[ $seen == "$three.0" ]] && seen=$version
            same "$name: $field" "$seen"
        done
        ;;
    *.msi)
        seen=$(msiinfo export "$file" Property | tr -d '\r' | awk '$1 == "ProductVersion" { print $2 }')
        [[ $seen == "$three" ]] && seen=$version
        same "$name: product version" "$seen"
        ;;
    *.html) same "$name: page" "$(page_version "$file")" ;;
    *.zip)
        unzip -p "$file" index.html >"$scratch/index.html"
        same "$name: index.html" "$(page_version "$scratch/index.html")"
        ;;
    *.tar.gz)
        same "$name: its folder" "$(tar -tzf "$file" | head -n 1 | sed -n 's|^igra-\([^/]*\)/.*|\1|p')"
        ;;
    *-linux-x64 | *-linux-arm64)
        seen=$(bash "$(dirname "$0")/../x11/notices-section.sh" "$file" | sed -n 1p)
        same "$name: its notices" "$(sed -n 's/^Third-party notices for igra-\(.*\)-linux-[a-z0-9]*$/\1/p' <<<"$seen")"
        ;;
    *) fail "$name: not a kind of file that states a version" ;;
    esac
done
echo "$failures failed"
((failures == 0))
