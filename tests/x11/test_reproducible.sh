#!/usr/bin/env bash
# The X11 program has the same bytes whatever folders its sources and its build are in: the
# sources copied to a new folder elsewhere (the tree's files, without git) and built there,
# configured as the suite's build was and sharing nothing with it (no compiler cache either),
# it must equal the suite's file byte for byte. The folder is removed when the test ends, also
# when it is stopped by a signal; each step has a time limit within the suite's. Prints how long
# the second build took.
# Usage: test_reproducible.sh SOURCE FILE CMAKE_ARGUMENT...
#   SOURCE  the source tree; FILE the suite's built program; the arguments configure the second
#   build as the suite's was
set -uo pipefail
source=$1 file=$2
shift 2
[[ -f $file ]] || { echo "FAIL: no file $file: build it first" >&2; exit 1; }
command -v cmake >/dev/null || { echo "FAIL: cmake is missing (scripts/install-deps)" >&2; exit 1; }
second=$(mktemp -d "${TMPDIR:-/tmp}/igra-again.XXXXXX")
child=
# Stops the build under way, if any, with all it started, and removes the folder.
finish() {
    [[ -z $child ]] || kill -- "-$child" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$second"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# run COMMAND...: runs the command in a process group of its own, its output added to the log,
# waited for in a way that a signal interrupts.
run() {
    setsid timeout 100 "$@" >>"$second/log" 2>&1 &
    child=$!
    wait "$child"
    local status=$?
    child=
    return "$status"
}
# A launcher from the environment (ccache) would hand back the suite's objects.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
copy=$second/source
build=$second/build
mkdir "$copy"
if ! (cd "$source" && scripts/tree-files | xargs -0 cp -a --parents -t "$copy"); then
    echo "FAIL: the sources could not be copied to $copy" >&2
    exit 1
fi
started=$EPOCHREALTIME
if ! run cmake -S "$copy" -B "$build" "$@" || ! run cmake --build "$build" --target igra; then
    cat "$second/log" >&2
    echo "FAIL: the second build failed" >&2
    exit 1
fi
ended=$EPOCHREALTIME
echo "built again in $build in $(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.1f", b - a }') s"
size=$(stat -c %s "$file")
if cmp -s "$file" "$build/igra"; then
    echo "ok: the same $size bytes as $file"
    exit 0
fi
echo "FAIL: $build/igra ($(stat -c %s "$build/igra") bytes) differs from $file ($size bytes)" \
    "in $(cmp -l "$file" "$build/igra" 2>/dev/null | wc -l) bytes, the first at" \
    "$(cmp "$file" "$build/igra" 2>&1 | sed -n 's/.*differ: //p')" >&2
exit 1
