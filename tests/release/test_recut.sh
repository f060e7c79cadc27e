#!/usr/bin/env bash
# recut.sh stopped halfway gives its clone back as it found it: a release that fails, or a TERM
# or INT sent to recut.sh alone while a release runs, leaves the clone on its branch at its
# commit, clean, with its release folder whole and nothing else of the run in dist/, and no
# process of the release running; killed outright, where nothing can restore the clone, it
# leaves the release folder inside the clone's dist/, and the next recut.sh refuses to start
# with a sentence whose commands restore the clone. scripts/release is played by a script of a
# small fixture clone, which waits a little, then succeeds or fails as asked. And the real
# scripts/release refuses the commit that a killed recut.sh leaves checked out, unless told that
# the recut releases it.
# Usage: test_recut.sh
set -euo pipefail
here=$(dirname "$(realpath "$0")")
scratch=$(mktemp -d)
pid=
cleanup() {
    [[ -z $pid ]] || kill -KILL "$pid" 2>/dev/null || true
    end_fake
    rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A clone with one commit and the release folder of that commit.
clone=$scratch/clone
mkdir -p "$clone/docs" "$clone/scripts"
cd "$clone"
git init -q -b main
printf '/dist/\n' >.gitignore
echo "How to release." >docs/releasing.md
cat >scripts/release <<'FAKE'
#!/usr/bin/env bash
# Plays a release that takes a while: writes its pid, waits, then ends as RELEASE_STATUS says.
echo $$ >"$RELEASE_MARK.new"
mv "$RELEASE_MARK.new" "$RELEASE_MARK"
sleep 2
exit "$RELEASE_STATUS"
FAKE
chmod +x scripts/release
git add . && git -c user.name=test -c user.email=test@igra.invalid commit -qm "The first commit"
commit=$(git rev-parse HEAD)
mkdir -p dist/igra-1.0
echo "the first release's sums" >dist/igra-1.0/SHA256SUMS
# shellcheck disable=SC2016 # the backquotes are the notes' own
printf 'Cut from commit `%s`, of a day.\n' "$commit" >dist/igra-1.0/RELEASE-NOTES.md
cp -r dist/igra-1.0 "$scratch/first"

# fake_runs: whether the fake release whose pid the mark holds, or a process of its group (its
# sleep), still runs. The mark is removed once it has ended, so that a pid used again later is
# never taken for it.
fake_runs() {
    local fake
    fake=$(cat "$scratch/started" 2>/dev/null) || return 1
    if kill -0 "$fake" 2>/dev/null || kill -0 -- "-$fake" 2>/dev/null; then return 0; fi
    rm -f "$scratch/started"
    return 1
}
# end_fake: ends a fake release left running, and its group, waiting at most 5 s.
end_fake() {
    local fake i
    fake_runs || return 0
    fake=$(cat "$scratch/started")
    kill -KILL "$fake" 2>/dev/null || true
    kill -KILL -- "-$fake" 2>/dev/null || true
    for ((i = 0; i < 50; i++)); do
        fake_runs || return 0
        sleep 0.1
    done
    echo "FAIL: the fake release $fake still runs after a KILL" >&2
}

# stop WHAT STATUS SIGNAL: runs recut.sh on the clone, its release ending with STATUS; SIGNAL,
# when given, is sent to recut.sh alone once the release has begun, and must end it with the
# status of that signal. Then checks the clone, and that nothing of the release runs. (recut.sh
# gets INT at its default, which bash sets ignored for a command it starts in the background.)
stop() {
    local what=$1 i status=0 expected=1
    export RELEASE_MARK=$scratch/started RELEASE_STATUS=$2
    rm -f "$RELEASE_MARK"
    env --default-signal=INT bash "$here/recut.sh" dist/igra-1.0 >"$scratch/log" 2>&1 &
    pid=$!
    if [[ -n $3 ]]; then
        for ((i = 0; i < 100; i++)); do
            [[ ! -e $RELEASE_MARK ]] || break
            sleep 0.1
        done
        [[ -e $RELEASE_MARK ]] || fail "$what: recut.sh began no release within 10 s: $(cat "$scratch/log")"
        kill "-$3" "$pid"
        expected=$((128 + $(kill -l "$3")))
    fi
    for ((i = 0; i < 150; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "$what: recut.sh still runs after 15 s"
        kill -KILL "$pid"
    fi
    wait "$pid" || status=$?
    pid=
    ((status == expected)) || fail "$what: recut.sh ended with status $status, not $expected: $(tail -n 3 "$scratch/log")"
    if fake_runs; then
        fail "$what: the release recut.sh began, pid $(cat "$RELEASE_MARK"), still runs after recut.sh ended"
        end_fake
    fi
    local head branch left
    head=$(git rev-parse HEAD)
    branch=$(git symbolic-ref -q --short HEAD || echo "(detached)")
    left=$(cd dist && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort | xargs)
    if [[ $head == "$commit" && $branch == main && -z $(git status --porcelain) ]] &&
        diff -r "$scratch/first" dist/igra-1.0 >/dev/null && [[ $left == igra-1.0 ]]; then
        echo "ok: $what: the clone is back on main at its commit, its release folder whole"
    else
        fail "$what: the clone is left on $branch at $head, dist/ holding '$left': $(tail -n 3 "$scratch/log")"
    fi
}

stop "a failed release" 1 ""
stop "TERM sent to recut.sh alone" 0 TERM
stop "INT sent to recut.sh alone" 0 INT

# Killed: the first release is still in the clone, in the folder recut.sh set it aside in.
export RELEASE_MARK=$scratch/started RELEASE_STATUS=0
rm -f "$RELEASE_MARK"
bash "$here/recut.sh" dist/igra-1.0 >"$scratch/log" 2>&1 &
pid=$!
for ((i = 0; i < 100; i++)); do
    [[ ! -e $RELEASE_MARK ]] || break
    sleep 0.1
done
kill -KILL "$pid"
wait "$pid" || true
pid=
end_fake # the release that recut.sh left runs on: nothing can stop it but the test
killed=$(git log -1 --format='%an <%ae>' HEAD)
kept=(dist/.recut.*/first)
if [[ -d ${kept[0]} ]] && diff -r "$scratch/first" "${kept[0]}" >/dev/null; then
    echo "ok: killed: the first release is kept in the clone, in ${kept[0]}"
else
    fail "killed: the first release is not kept in the clone's dist/: $(find dist -maxdepth 2 -printf '%p ')"
fi
# The next recut.sh refuses to start, and the commands its sentence gives restore the clone.
if timeout 10 bash "$here/recut.sh" dist/igra-1.0 >"$scratch/log" 2>&1; then
    fail "killed: the next recut.sh started over the kept release"
fi
restoring=$(sed -n 's/.*restore it first (\(.*\))$/\1/p' "$scratch/log")
if [[ $restoring != *"${kept[0]}"* || $restoring != *"git checkout -q -f main"* ]]; then
    fail "killed: the next recut.sh does not say how to put back ${kept[0]} and return to main: $(cat "$scratch/log")"
elif ! (cd / && bash -euc "$restoring") >"$scratch/log" 2>&1; then
    fail "killed: the commands the next recut.sh gives fail: $restoring: $(cat "$scratch/log")"
elif [[ $(git rev-parse HEAD) == "$commit" && $(git symbolic-ref -q --short HEAD) == main &&
    -z $(git status --porcelain) && $(find dist -mindepth 1 -maxdepth 1 -printf '%f\n' | xargs) == igra-1.0 ]] &&
    diff -r "$scratch/first" dist/igra-1.0 >/dev/null; then
    echo "ok: killed: the next recut.sh refuses, and its commands restore the clone: $restoring"
else
    fail "killed: the commands of the next recut.sh leave the clone at $(git rev-parse HEAD), dist/ holding $(find dist -mindepth 1 -maxdepth 1 -printf '%f ')"
fi

# The real scripts/release on a clone of its own, HEAD a commit of the test, or one with the
# author of the commit the killed recut.sh left (read from it), or that commit named by
# IGRA_RECUT_COMMIT as recut.sh does. A dpkg that names another architecture makes the release
# refuse this machine at the check after, so that nothing is built whatever it does.
cut=$scratch/cut
mkdir -p "$cut/scripts" "$cut/packaging" "$scratch/bin"
cp "$here/../../scripts/release" "$here/../../scripts/changelog-version" "$cut/scripts/"
cp "$here/../../packaging/changelog" "$cut/packaging/"
printf '#!/bin/sh\necho i386\n' >"$scratch/bin/dpkg"
chmod +x "$scratch/bin/dpkg"
git -C "$cut" init -q -b main
git -C "$cut" add .
git -C "$cut" -c user.name=test -c user.email=test@igra.invalid commit -qm "The release alone"
# CASE|AUTHOR|IGRA_RECUT_COMMIT (HEAD: its commit)|the refusal's words
cases=(
    "a commit of the test|test||only be made on Debian 12"
    "the killed recut's commit|recut||left checked out by a recut that was stopped"
    "the killed recut's commit, another commit named|recut|$commit|left checked out by a recut that was stopped"
    "the killed recut's commit, named by the recut|recut|HEAD|only be made on Debian 12"
)
for row in "${cases[@]}"; do
    IFS='|' read -r what author named words <<<"$row"
    git -C "$cut" reset -q --hard main
    if [[ $author == recut ]]; then
        git -C "$cut" -c user.name=test -c user.email=test@igra.invalid commit -q --allow-empty \
            --author="$killed" -m "The commit of a killed recut"
    fi
    [[ $named != HEAD ]] || named=$(git -C "$cut" rev-parse HEAD)
    status=0
    PATH=$scratch/bin:$PATH IGRA_RECUT_COMMIT=$named timeout 20 "$cut/scripts/release" >"$scratch/log" 2>&1 ||
        status=$?
    if ((status == 1)) && [[ $(wc -l <"$scratch/log") -eq 1 ]] && grep -qF "$words" "$scratch/log"; then
        echo "ok: the release of $what: $(cat "$scratch/log")"
    else
        fail "the release of $what: status $status, not the one sentence with '$words': $(cat "$scratch/log")"
    fi
done
echo "$failures failed"
((failures == 0))
