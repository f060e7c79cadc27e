#!/usr/bin/env bash
# The source tarball stands on its own: unpacked in an empty folder, with no git, it builds and
# passes the README's test command (scripts/test), and the Debian package its suite builds (with
# scripts/package) has the same bytes as the release's. The folder is removed afterwards.
# Usage: distcheck.sh RELEASE_FOLDER   (IGRA_WERROR=1 passes on to scripts/test)
set -euo pipefail
folder=$(realpath "$1")
version=${folder##*/igra-}
tarball=$folder/igra-$version.tar.gz
release_deb=$folder/igra-$version-debian12-amd64.deb
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[[ -f $tarball && -f $release_deb ]] || fail "$folder holds no igra-$version.tar.gz and Debian 12 amd64 package"
work=$(mktemp -d /tmp/igra-distcheck.XXXXXX)
trap 'rm -rf "$work"' EXIT
tar -xzf "$tarball" -C "$work"
tree=$work/igra-$version
[[ -d $tree && ! -e $tree/.git ]] || fail "the tarball does not unpack to igra-$version/ alone"
echo "distcheck: the suite from $tarball, in $tree"
# Its package is compared with the release's below: built in another folder, from other file
# times, later, which proves more than the suite's own second build of it (package_reproducible),
# so that one is left out here.
(cd "$tree" && IGRA_TEST_EXCLUDE='^package_reproducible$' scripts/test)
built=("$tree"/build-deb/igra_*.deb)
[[ -f ${built[0]} ]] || fail "the suite built no Debian package"
cmp "${built[0]}" "$release_deb" || fail "the package built from the tarball differs from the release's"
echo "distcheck: the package built from the tarball is the release's ($(sha256sum <"$release_deb" | cut -c1-64))"
