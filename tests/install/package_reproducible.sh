#!/usr/bin/env bash
# The Debian package is reproducible: a second build from a fresh copy of the same sources, in
# another folder under another name and later, gives the same bytes as the package that
# package.sh built. On a difference it shows what differs (diffoscope when installed).
# Usage: package_reproducible.sh SOURCE_FOLDER PACKAGE_BUILD_FOLDER [--arm64]
set -euo pipefail
source_dir=$(realpath "$1")
build=$2
option=(${3:+"$3"})

debs=("$build"/igra_*.deb)
[[ -f "${debs[0]}" ]] || { echo "no package in $build: the test package_build makes it"; exit 1; }
first=$(realpath "${debs[0]}")

# The second build gets its own copy of the sources, with new file times.
again=$(realpath -m "$build-again")
rm -rf "$again"
sources=$again/sources
mkdir -p "$sources"
# Both builds take their time stamps from the sources' (the last commit's), which the copy
# cannot tell by itself when it was made from a clone.
SOURCE_DATE_EPOCH=$("$source_dir/scripts/source-date-epoch")
export SOURCE_DATE_EPOCH
"$source_dir/scripts/tree-files" | tar -C "$source_dir" --null -T - -cf - | tar -C "$sources" -xmf -

# At least one second after the first package was written.
while [[ $(date +%s) -le $(stat -c %Y "$first") ]]; do sleep 0.2; done
second=$("$sources/scripts/package" "${option[@]}" "$again/second-build" 2>"$again/build.log") || {
    tail -n 30 "$again/build.log"
    echo "FAIL: the second build failed (log: $again/build.log)"
    exit 1
}
echo "first build:  $first"
echo "second build: $second (sources: $sources)"

if cmp -s "$first" "$second"; then
    echo "the two packages are identical: $(stat -c %s "$first") bytes, sha256 $(sha256sum <"$first" | cut -c1-64)"
    rm -rf "$again"
    exit 0
fi
echo "FAIL: the two packages differ"
if command -v diffoscope >/dev/null; then
    diffoscope --no-progress "$first" "$second" | head -n 300 || true
else
    cmp "$first" "$second" || true
    diff <(ar tv "$first") <(ar tv "$second") || true
    diff <(dpkg-deb -c "$first") <(dpkg-deb -c "$second") || true
    diff <(dpkg-deb -f "$first") <(dpkg-deb -f "$second") || true
    diff <(dpkg-deb -I "$first" md5sums) <(dpkg-deb -I "$second" md5sums) || true
fi
exit 1
