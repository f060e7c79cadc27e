#!/usr/bin/env bash
# The X11 program asks nothing of the system but the C library: its
# dynamic section names only glibc's libc.so.6 and loader (its interpreter), not even the maths
# library (nothing is taken from it), with no run path; it is linked as hardened as Debian links
# its packages (a position-independent executable with full RELRO); the newest glibc version it
# needs, read from its version references, is printed and is no newer than the floor; its size
# is printed and is at most 1.5 MB (1,500,000 bytes); it carries in its section .igra.notices exactly the
# third-party notices that its link map asks for (or, in a release, notices that the release's
# notices hold).
# Prints each figure and a FAIL line for each fault.
# Usage: check_file.sh [--floor VERSION] FILE MAP TITLE
#        check_file.sh [--floor VERSION] FILE --within NOTICES
#   VERSION  the oldest glibc the file must run on (default 2.34)
#   MAP      the map its linker wrote; TITLE the file's name as its notices name it
#   NOTICES  a text that must hold the file's notices whole (a release's THIRD-PARTY-NOTICES.txt)
set -euo pipefail
floor=2.34
if [[ ${1:-} == --floor ]]; then
    floor=${2:?check_file: --floor needs a version}
    shift 2
fi
if (($# != 3)); then
    echo "Usage: check_file.sh [--floor VERSION] FILE (MAP TITLE | --within NOTICES)" >&2
    exit 2
fi
file=$1 map=$2 title=$3
here=$(dirname "$(realpath "$0")")
notices=$here/../../packaging/notices
limit=1500000
expected=$(mktemp)
trap 'rm -f "$expected" "$expected.error" "$expected.carried"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
command -v readelf >/dev/null || { echo "FAIL: readelf is missing (apt-get install binutils)" >&2; exit 1; }
[[ -f $file ]] || { echo "FAIL: no file $file: build it first" >&2; exit 1; }
readelf -h "$file" >/dev/null 2>&1 || { echo "FAIL: $file is not an ELF file" >&2; exit 1; }

# The interpreter and the shared libraries: glibc's loader, libc.so.6 and nothing else.
interpreter=$(readelf -l -W "$file" | sed -n 's/.*\[Requesting program interpreter: \(.*\)\]$/\1/p')
loader=${interpreter##*/}
if [[ $loader == ld-linux-*.so.* ]]; then
    echo "ok: interpreter $interpreter"
else
    fail "the interpreter is '${interpreter:-none}', not glibc's loader ld-linux-*"
fi
mapfile -t needed < <(readelf -d -W "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
others=()
for library in "${needed[@]}"; do
    [[ $library == libc.so.6 || ($library == "$loader" && -n $loader) ]] ||
        others+=("$library")
done
if ((${#others[@]} > 0)); then
    fail "it needs shared libraries besides the C library: ${others[*]}"
elif [[ " ${needed[*]} " != *" libc.so.6 "* ]]; then
    fail "it does not name libc.so.6 (NEEDED: ${needed[*]:-none})"
else
    echo "ok: NEEDED ${needed[*]}"
fi
paths=$(readelf -d -W "$file" | grep -E '\((RPATH|RUNPATH)\)' || true)
[[ -z $paths ]] || fail "it has a run path: $paths"

# Hardened as Debian's hardening=+all links the packages: a position-independent executable
# (loaded at a random address), with full RELRO: every symbol bound at start (BIND_NOW, -z now)
# and the table of addresses the loader fills made read-only then (GNU_RELRO, -z relro). Lazy
# binding would leave part of that table writable while the program runs.
dynamic=$(readelf -d -W "$file")
if [[ $(readelf -h -W "$file") =~ Type:\ +DYN ]] && grep -qE '\(FLAGS_1\).* PIE( |$)' <<<"$dynamic"; then
    echo "ok: a position-independent executable"
else
    fail "it is not a position-independent executable (PIE)"
fi
missing=()
[[ $(readelf -l -W "$file") == *GNU_RELRO* ]] || missing+=("no GNU_RELRO segment (-z relro)")
grep -qE '\(BIND_NOW\)|\(FLAGS\).* BIND_NOW( |$)|\(FLAGS_1\).* NOW( |$)' <<<"$dynamic" ||
    missing+=("no BIND_NOW (-z now)")
if ((${#missing[@]} == 0)); then
    echo "ok: full RELRO (GNU_RELRO, BIND_NOW)"
else
    fail "it is not linked with full RELRO: $(printf '%s; ' "${missing[@]}" | sed 's/; $//')"
fi

# The glibc versions it references: the newest is the oldest glibc it runs on. A version of
# another file would be a library besides the C library.
versions=$(readelf -V -W "$file" | awk '
    /^Version needs section/ { needs = 1; next }
    /^Version (symbols|definition) section/ { needs = 0 }
    needs && / File: / { for (i = 1; i <= NF; ++i) if ($i == "File:") from = $(i + 1) }
    needs && / Name: / { for (i = 1; i <= NF; ++i) if ($i == "Name:") print from, $(i + 1) }')
glibc=$(awk '$2 ~ /^GLIBC_[0-9.]+$/ { sub(/^GLIBC_/, "", $2); print $2 }' <<<"$versions" | sort -uV | tail -n 1)
foreign=$(awk '$2 !~ /^GLIBC_(PRIVATE|[0-9.]+)$/ { print $1 " " $2 }' <<<"$versions" | xargs)
[[ -z $foreign ]] || fail "it references versions of libraries besides glibc: $foreign"
# glibc's private symbols change from one build of glibc to the next: the file would run on one.
private=$(awk '$2 == "GLIBC_PRIVATE" { print $1 }' <<<"$versions" | xargs)
[[ -z $private ]] || fail "it references glibc's private symbols (of $private), which tie it to one glibc"
if [[ -z $glibc ]]; then
    fail "it references no glibc version (is it linked against glibc?)"
else
    # Each symbol with its glibc version: "VERSION SYMBOL".
    symbols=$(readelf --dyn-syms -W "$file" | awk '
        { for (i = 1; i <= NF; ++i) if (split($i, part, "@GLIBC_") == 2) print part[2], part[1] }' | sort -u)
    newest=$(awk -v v="$glibc" '$1 == v { print $2 }' <<<"$symbols" | xargs)
    echo "glibc needed: $glibc or later (the floor: $floor), for ${newest:-no symbol named}"
    if [[ $(printf '%s\n' "$glibc" "$floor" | sort -V | tail -n 1) != "$floor" ]]; then
        above=$(while read -r version symbol; do
            [[ $(printf '%s\n' "$version" "$floor" | sort -V | tail -n 1) == "$floor" ]] || echo "$symbol@GLIBC_$version"
        done <<<"$symbols" | xargs)
        fail "it needs glibc $glibc, newer than the floor $floor, for ${above:-symbols that it does not name}"
    fi
fi

# Its size.
size=$(stat -c %s "$file")
echo "size: $size bytes (at most $limit)"
((size <= limit)) || fail "it is $size bytes, more than $limit"

# Its notices: the section's bytes are the notices written from the map, or a part of the
# release's notices.
if ! bash "$here/notices-section.sh" "$file" >"$expected.carried" 2>"$expected.error"; then
    fail "$(cat "$expected.error")"
elif [[ $map == --within ]]; then
    if [[ $(cat "$title") == *"$(cat "$expected.carried")"* ]]; then
        echo "ok: $title holds its notices"
    else
        fail "its notices are not in $title"
    fi
elif ! "$notices/notices.sh" "$map" "$notices" "$title" >"$expected" 2>"$expected.error"; then
    fail "the notices of its map cannot be written: $(cat "$expected.error")"
elif cmp -s "$expected.carried" "$expected"; then
    echo "ok: its section .igra.notices holds the notices of its map ($(stat -c %s "$expected") bytes)"
else
    fail "its section .igra.notices is not the notices of its map $map"
fi
echo "$failures failed"
((failures == 0))
