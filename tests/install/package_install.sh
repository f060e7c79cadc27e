#!/usr/bin/env bash
# Installs the Debian package built by package.sh with apt-get, starts the installed game,
# removes the package and checks that every file it brought is gone. Needs root.
# Usage: package_install.sh PACKAGE_BUILD_FOLDER
set -euo pipefail
build=$1
skip=77

if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: installing a package needs root; run the tests as root to check it"
    exit $skip
fi
debs=("$build"/igra_*.deb)
[[ -f "${debs[0]}" ]] || { echo "no package in $build: the test package_build makes it"; exit 1; }
deb=$(realpath "${debs[0]}")
if dpkg-query -W -f='${Status}' igra 2>/dev/null | grep -q 'installed'; then
    echo "a package igra is already installed here; not replacing it (remove it with dpkg -r igra)"
    exit 1
fi

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
remove() {
    timeout 120 dpkg -r igra >/dev/null
}
# The package goes again even when a check fails or the test is interrupted.
trap 'dpkg-query -W igra >/dev/null 2>&1 && remove || true' EXIT

# Dependencies are already installed, so apt-get needs no download.
if ! out=$(DEBIAN_FRONTEND=noninteractive timeout 180 \
    apt-get install -y -q -o DPkg::Lock::Timeout=60 "$deb" 2>&1); then
    echo "$out" | tail -n 20
    echo "FAIL: apt-get install failed"
    exit 1
fi

# The installed game starts and is still running after 2 s (timeout then ends it: status 124).
status=0
QT_QPA_PLATFORM=offscreen timeout 2 /usr/games/igra || status=$?
[[ $status -eq 124 ]] || fail "/usr/games/igra ended with status $status within 2 s"

remove || fail "dpkg -r igra failed"
left=0
while read -r path; do
    if [[ -e "/${path#./}" ]]; then
        fail "left behind: /${path#./}"
        left=$((left + 1))
    fi
done < <(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ {print $6}')
echo "after removal: $left of the package's files left behind"

[[ $failures -eq 0 ]] && echo "install and removal: all checks passed"
exit $((failures > 0))
