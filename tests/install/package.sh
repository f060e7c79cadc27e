#!/usr/bin/env bash
# The Debian package: built by scripts/package, clean for lintian, holding every installed file
# and declaring its dependencies. Prints the package's size and installed size.
# Usage: package.sh SOURCE_FOLDER PACKAGE_BUILD_FOLDER APPLICATION_ID [--arm64]
#        (--arm64: the arm64 package, as scripts/package --arm64 builds it)
set -euo pipefail
source_dir=$1
build=$2
id=$3
option=(${4:+"$4"})
architecture=$(dpkg --print-architecture)
[[ ${4:-} == --arm64 ]] && architecture=arm64

command -v lintian >/dev/null || { echo "lintian is missing (scripts/install-deps --test)"; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
deb=$("$source_dir/scripts/package" "${option[@]}" "$build" 2>"$log") || {
    tail -n 30 "$log"
    echo "FAIL: scripts/package failed"
    exit 1
}
echo "package: $deb"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Lintian as strict as it goes: errors, warnings, info and pedantic tags.
out=$(lintian -I -E --pedantic "$deb" 2>&1 | grep -v 'running with root privileges' || true)
echo "lintian -I -E --pedantic: ${out:-(nothing)}"
if grep -Eq '^[EW]: ' <<<"$out"; then
    fail "lintian reports errors or warnings"
fi

files=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ {print $6}')
for path in ./usr/games/igra \
    "./usr/share/applications/$id.desktop" \
    "./usr/share/metainfo/$id.metainfo.xml" \
    ./usr/share/icons/hicolor/{32x32,48x48,64x64,128x128,256x256}/apps/"$id.png" \
    ./usr/share/man/man6/igra.6.gz \
    ./usr/share/doc/igra/copyright ./usr/share/doc/igra/changelog.gz; do
    grep -qxF "$path" <<<"$files" || fail "not in the package: $path"
done

# The version, and with it the file name, says which Debian release the package is built for.
version=$(dpkg-deb -f "$deb" Version)
echo "Version: $version"
[[ $(basename "$deb") == "igra_${version}_$architecture.deb" ]] ||
    fail "the file name $(basename "$deb") does not carry the version $version and $architecture"
[[ $(dpkg-deb -f "$deb" Architecture) == "$architecture" ]] ||
    fail "the package is labelled $(dpkg-deb -f "$deb" Architecture), not $architecture"
release=$(. /etc/os-release && [[ ${ID:-} == debian ]] && echo "${VERSION_ID:-}") || true
if [[ -n "$release" && "$version" != *"+deb$release" ]]; then
    fail "the version $version does not name Debian $release"
fi

depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends lacks libqt6widgets6"
[[ "$recommends" == qt6-wayland ]] || fail "Recommends is '$recommends', expected qt6-wayland"
[[ "$(dpkg-deb -f "$deb" Section)" == games ]] || fail "Section is not games"

echo "package size: $(stat -c %s "$deb") bytes; installed size: $(dpkg-deb -f "$deb" Installed-Size) KiB"
[[ $failures -eq 0 ]] && echo "package: all checks passed"
exit $((failures > 0))
