#!/usr/bin/env bash
# A commit's release has the same bytes however it is cut: in the clone that cut RELEASE_FOLDER,
# a later commit that changes a document only (dated a day after) is released, then the first
# commit is released again, reusing the builds the later release left; the two releases of the
# first commit have the same SHA256SUMS. The later commit's release has its own tarball,
# packages, installer and web site archive, all dated by it (a file kept from the first build
# would match the first commit's again). In CI the first release is the fresh clone's, whose
# builds saw no other commit. On the way, a release over the folder of another commit is refused
# with a sentence saying how to move it aside, and each folder's notes name its commit.
# The clone is left on its branch at its commit, its release folder as it was; the later commit's
# release and the second release are removed. A TERM, INT or HUP stops the release that runs (all
# of it: each runs in a session of its own) and waits for its end before the clone is restored.
# Killed outright, it leaves the first release in dist/.recut.*/first and the clone maybe on the
# later commit: the next run refuses to start, saying how to restore the clone.
# Usage: recut.sh RELEASE_FOLDER   (dist/igra-VERSION of a clean clone, as root: scripts/release)
set -euo pipefail
folder=$(realpath "${1:?Usage: recut.sh RELEASE_FOLDER (dist/igra-VERSION)}")
tree=$(realpath "$(dirname "$folder")/..")
here=$(dirname "$(realpath "$0")")
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
cd "$tree"
# A run killed outright left its first release aside (and the clone maybe on its later commit):
# the sentence gives the commands that restore the clone, with the folder and branch that run
# wrote down.
for left in dist/.recut.*; do
    [[ -d $left ]] || continue
    was=${folder#"$tree"/} back=BRANCH
    { read -r was && read -r back; } <"$left/clone" 2>/dev/null || true
    if [[ -d $left/first ]]; then
        fail "$tree/$left holds the release folder of a recut.sh that was stopped before it restored the clone: restore it first ($(printf 'cd %q && rm -rf %q && mv %q %q && rm -rf %q && git checkout -q -f %q' "$tree" "$was" "$left/first" "$was" "$left" "$back"))"
    fi
    fail "$tree/$left is left from a recut.sh that was stopped before it set the release folder aside, or after it put it back: remove it first ($(printf 'cd %q && rm -rf %q && git checkout -q -f %q' "$tree" "$left" "$back"))"
done
[[ $folder == "$tree"/dist/igra-* && -f $folder/SHA256SUMS ]] || fail "$folder is no release folder (dist/igra-VERSION)"
[[ -z $(git status --porcelain) ]] || fail "$tree has uncommitted changes"
# cut_from FOLDER: the commit its notes name.
# shellcheck disable=SC2016 # the backquotes are the notes' own
cut_from() { sed -n 's/^Cut from commit `\([0-9a-f]\{40,64\}\)`.*/\1/p' "$1/RELEASE-NOTES.md"; }
commit=$(git rev-parse HEAD)
[[ $(cut_from "$folder") == "$commit" ]] || fail "$folder/RELEASE-NOTES.md does not name the commit $commit"
branch=$(git symbolic-ref -q --short HEAD || echo "$commit")
# The first release waits beside the others in dist/ (which git ignores), so that the clone
# keeps it even when this run is killed (no trap runs then).
aside=$(mktemp -d "$tree/dist/.recut.XXXXXX")
log=$aside/release.log
# The release folder and the branch to go back to, for the sentence of a later run when this one
# is killed.
printf '%s\n%s\n' "${folder#"$tree"/}" "$branch" >"$aside/clone"

# cut [NAME=VALUE...]: runs scripts/release into the log, with those variables, and returns its
# status. It runs in a session of its own, its pid that of its process group, so that a signal
# sent to recut.sh alone can stop all of it (stop_release); in the foreground it would run on
# after recut.sh had restored the clone under it.
running=
cut() {
    env "$@" setsid scripts/release >"$log" 2>&1 </dev/null &
    running=$!
    local status=0
    wait "$running" || status=$?
    running=
    return "$status"
}
# stop_release: ends the release that runs, if any, and waits until no process of it is left
# (60 s for a TERM, in which scripts/debian13 undoes its mounts, then KILL).
stop_release() {
    [[ -n $running ]] || return 0
    local i
    # The pid too: a signal that came before the release's setsid finds no group of that id.
    kill -TERM -- "-$running" 2>/dev/null || kill -TERM "$running" 2>/dev/null || true
    for ((i = 0; i < 600; i++)); do
        kill -0 -- "-$running" 2>/dev/null || kill -0 "$running" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL -- "-$running" 2>/dev/null || true
    kill -KILL "$running" 2>/dev/null || true
    wait "$running" 2>/dev/null || true
    for ((i = 0; i < 50; i++)); do
        kill -0 -- "-$running" 2>/dev/null || break
        sleep 0.1
    done
    running=
}
# Whatever happens, the release that runs is stopped, then the clone gets back its release
# folder, then its branch (a git command the run cut short cannot keep the folder from coming
# back). A second signal does not cut the restoring short.
restore() {
    trap '' TERM INT HUP
    stop_release
    rm -rf "$folder"
    mv "$aside/first" "$folder"
    rm -rf "$aside"
    git checkout -q -f "$branch"
}
mv "$folder" "$aside/first"
trap restore EXIT
# A signal ends the run (which restores the clone) at once, also while a release is waited for.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# release [NAME=VALUE...]: runs scripts/release, printing its steps' times; prints nothing else
# on success.
release() {
    if ! cut "$@"; then
        tail -n 40 "$log" >&2
        return 1
    fi
    grep '^== ' "$log" >&2
}

# A later commit that changes a document only, a day after this one.
git checkout -q --detach
echo "A line that a release test adds." >>docs/releasing.md
later_date="@$(($(git log -1 --format=%ct) + 86400)) +0000"
GIT_AUTHOR_DATE=$later_date GIT_COMMITTER_DATE=$later_date git -c user.name=recut -c user.email=recut@igra.invalid \
    commit -q -m "A document changed" docs/releasing.md
later=$(git rev-parse HEAD)
echo "--- the release of $later, a document changed (the builds kept)"
# scripts/release refuses a commit made here unless it is told that this run releases it.
release IGRA_RECUT_COMMIT="$later" || fail "the release of $later failed"
[[ $(cut_from "$folder") == "$later" ]] || fail "the notes of the later release do not name $later"
cmp -s "$folder/SHA256SUMS" "$aside/first/SHA256SUMS" && fail "the later commit's release has the first one's bytes"
# Each file that carries the commit's time is made anew with the later one's: a file a build kept
# from the first release (an installer not made again) has the first one's bytes, which the
# second release of the first commit, below, would then match by chance.
for file in "$aside/first"/*.tar.gz "$aside/first"/*.deb "$aside/first"/*.msi "$aside/first"/*.zip; do
    name=$(basename "$file")
    [[ -f $folder/$name ]] || fail "the later commit's release has no $name"
    if cmp -s "$file" "$folder/$name"; then
        fail "the later commit's $name has the first commit's bytes: it was not made again with the later commit's time"
    fi
done
echo "ok: the later commit's tarball, packages, installer and web site archive are its own"
bash "$here/check_release.sh" "$folder" >"$log" 2>&1 ||
    fail "the later commit's release is not whole or not dated by its commit: $(grep FAIL "$log" || tail -n 5 "$log")"

echo "--- the release of $commit over the later commit's folder"
git checkout -q --detach "$commit"
if cut; then
    fail "the release of $commit replaced the folder of $later"
fi
grep -q "move it aside" "$log" || fail "the refusal does not say how to move the folder aside: $(tail -n 3 "$log")"
echo "ok: refused: $(tail -n 1 "$log")"
mv "$folder" "$aside/later"

echo "--- the release of $commit again, after the later commit's"
release || fail "the second release of $commit failed"
if ! diff "$aside/first/SHA256SUMS" "$folder/SHA256SUMS"; then
    fail "the second release of $commit differs from the first (< the first, > the second)"
fi
echo "ok: the two releases of $commit have the same SHA256SUMS"
