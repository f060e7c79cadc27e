#!/usr/bin/env bash
# The check of the X11 program (check_file.sh) fails on each fault it is
# there for, named in its sentence, and passes a sound file: small fixture programs, linked as the
# program is (the C++ runtime static, the notices embedded by embed-notices.sh), one with one more
# shared library (another one's, or glibc's maths library), a run path, not position-independent,
# bound lazily, without RELRO, a symbol newer than the floor, a size over 1.5 MB, no notices, or
# notices other than its map's. A library that the notices cannot classify stops the embedding
# and leaves no program behind.
# Usage: test_check_file.sh CXX OBJCOPY   (the tool chain the program is built with)
set -euo pipefail
cxx=$1 objcopy=$2
here=$(dirname "$(realpath "$0")")
embed=$here/../../packaging/x11/embed-notices.sh
check=$here/check_file.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# The fixtures' build folder, against which their maps are read.
touch CMakeCache.txt
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# program NAME SOURCE [LINK_OPTION...]: links NAME from the C++ SOURCE as the real program is
# linked, with its map NAME.map.
program() {
    local name=$1 source=$2
    shift 2
    printf '%s\n' "$source" >"$name.cpp"
    "$cxx" -O2 -c -o "$name.o" "$name.cpp"
    "$cxx" -o "$name" "$name.o" -static-libstdc++ -static-libgcc -Wl,-z,relro,-z,now \
        -Wl,-Map="$name.map" "$@"
}
# embedded NAME: NAME with its notices embedded.
embedded() { "$embed" "$objcopy" "$scratch" "$1" "$1.map" "$1.notices" "$1"; }

# expect WHAT NAME SENTENCE [OPTION...]: the check of NAME fails with a line holding SENTENCE
# (or passes, when SENTENCE is empty).
expect() {
    local what=$1 name=$2 sentence=$3
    shift 3
    if bash "$check" "$@" "$name" "$name.map" "$name" >"$name.log" 2>&1; then
        if [[ -z $sentence ]]; then echo "ok: $what: passes"; else fail "$what: the check passed: $(cat "$name.log")"; fi
    elif [[ -z $sentence ]]; then
        fail "$what: the check failed: $(cat "$name.log")"
    elif grep -q "^FAIL: .*$sentence" "$name.log"; then
        echo "ok: $what: $(grep -m 1 "^FAIL: .*$sentence" "$name.log")"
    else
        fail "$what: the failure does not say '$sentence': $(cat "$name.log")"
    fi
}

plain='int main() { return 0; }'
program sound "$plain" && embedded sound
expect "a program of the C library alone" sound ""

program library "$plain" -Wl,--no-as-needed -lxcb -Wl,--as-needed
if embedded library 2>library.error; then
    fail "the notices were embedded, though no component claims libxcb.so"
elif [[ -e library ]]; then
    fail "the embedding failed but left the program behind"
elif grep -q 'libxcb\.so' library.error; then
    echo "ok: an unknown shared library stops the embedding: $(head -n 1 library.error | cut -c1-120)"
else
    fail "the embedding's failure does not name libxcb.so: $(cat library.error)"
fi
program library "$plain" -Wl,--no-as-needed -lxcb -Wl,--as-needed
expect "one more shared library" library "besides the C library: libxcb.so.1"
# The maths library is glibc's too, but the program takes nothing from it: needed, it is one
# library more than the program has.
program maths "$plain" -Wl,--no-as-needed -lm && embedded maths
expect "the maths library" maths "besides the C library: libm.so.6"

program unnoticed "$plain"
expect "no notices" unnoticed "no section .igra.notices"

program other "$plain" && embedded other
echo "Other notices" >other.text
"$objcopy" --update-section .igra.notices=other.text other
expect "notices other than its map's" other "is not the notices of its map"

program runpath "$plain" -Wl,-rpath,/opt/igra && embedded runpath
expect "a run path" runpath "has a run path: .*/opt/igra"

# Less hardened than the packages: loaded at a fixed address, symbols bound lazily (part of the
# table of addresses writable while it runs), or no part of that table made read-only.
program fixed "$plain" -no-pie && embedded fixed
expect "not position-independent" fixed "not a position-independent executable"
program lazy "$plain" -Wl,-z,lazy && embedded lazy
expect "lazy binding" lazy "not linked with full RELRO: no BIND_NOW"
program writable "$plain" -Wl,-z,norelro && embedded writable
expect "no RELRO" writable "not linked with full RELRO: no GNU_RELRO segment"

# arc4random came with glibc 2.36.
program newer '#include <cstdlib>
int main() { return static_cast<int>(arc4random() % 2); }' && embedded newer
expect "a symbol newer than the floor" newer "newer than the floor 2.35, for arc4random@GLIBC_2.36" --floor 2.35
expect "the same symbol at its own version" newer "" --floor 2.36

program large 'static volatile const char bytes[1600000] = {1};
int main() { return bytes[1599999]; }' && embedded large
expect "more than 1.5 MB" large "more than 1500000"

echo "$failures failed"
((failures == 0))
