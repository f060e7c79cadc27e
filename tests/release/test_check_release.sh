#!/usr/bin/env bash
# check_release.sh reads the commit the release notes name as scripts/release writes it, a hash
# of 40 hex digits (SHA-1) or 64 (SHA-256), and fails notes that name none (an abbreviated
# hash). Each case is a small release folder, only its tarball (the changelog and the commit's
# time) and its notes: check_release.sh fails it for all it lacks, and the test reads the one
# line about the notes.
# Usage: test_check_release.sh
set -euo pipefail
here=$(dirname "$(realpath "$0")")
command -v file >/dev/null || { echo "FAIL: file is missing (apt-get install file), which check_release.sh needs" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

epoch=1765800000
mkdir -p "$scratch/src/igra-1.0/packaging" "$scratch/igra-1.0"
cat >"$scratch/src/igra-1.0/packaging/changelog" <<'CHANGELOG'
igra (1.0) unstable; urgency=medium

  * The first release.

 -- Test <test@igra.invalid>  Mon, 15 Dec 2025 12:00:00 +0000
CHANGELOG
echo "$epoch" >"$scratch/src/igra-1.0/packaging/source-date"
tar -czf "$scratch/igra-1.0/igra-1.0.tar.gz" --mtime="@$epoch" -C "$scratch/src" igra-1.0

# hex N: N hex digits.
hex() { head -c "$1" < <(yes 0123456789abcdef | tr -d '\n'); }
# DIGITS|whether the notes name a commit
cases=("40|yes" "64|yes" "12|no")
for row in "${cases[@]}"; do
    IFS='|' read -r digits named <<<"$row"
    # shellcheck disable=SC2016 # the backquotes are the notes' own
    printf 'Cut from commit `%s`, of 15 December 2025.\n' "$(hex "$digits")" >"$scratch/igra-1.0/RELEASE-NOTES.md"
    bash "$here/check_release.sh" "$scratch/igra-1.0" >"$scratch/log" 2>&1 || true
    # The tarball's times are checked after the notes: their line shows that the check got there.
    if ! grep -q '^ok: igra-1.0.tar.gz: every time' "$scratch/log"; then
        fail "a commit of $digits digits: check_release.sh did not reach the notes' check: $(tail -n 5 "$scratch/log")"
    elif grep -q '^FAIL: the release notes name no commit' "$scratch/log"; then
        if [[ $named == yes ]]; then fail "a commit of $digits digits: the notes are said to name no commit"; else echo "ok: a hash of $digits digits is no commit"; fi
    elif [[ $named == yes ]]; then
        echo "ok: a commit of $digits digits is read from the notes"
    else
        fail "a hash of $digits digits is taken for a commit"
    fi
done
echo "$failures failed"
((failures == 0))
