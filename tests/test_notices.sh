#!/usr/bin/env bash
# The third-party notices of a linked file. Small maps of both linkers show that every input is
# classified however the map writes its path (relative, with a space, a colon or parentheses):
# a tool-chain library brings its component's notice, an unknown one stops the notices with a
# sentence that names it, a map with no tool-chain input says so, and a component whose notice is
# missing is named. The real map's inputs are all classified, and each download made of the file
# carries exactly the notices written from that map.
# Usage: test_notices.sh SOURCE_FOLDER MAP TITLE CARRIER... [-- COMPONENT...]
#   CARRIER    KIND:PATH, where the notices are carried: exe: (the resource NOTICES of a
#              Windows program), msi: (the file an installer installs), html: (the comment in a
#              page), text: (a file)
#   COMPONENT  a component the file holds outside the linker's view, as the build names it
set -euo pipefail
source_dir=$(realpath "$1") map=$2 title=$3
shift 3
carriers=()
while (($# > 0)) && [[ $1 != -- ]]; do
    carriers+=("$1")
    shift
done
(($# > 0)) && shift
extra=("$@")
notices=$source_dir/packaging/notices/notices.sh
folder=$source_dir/packaging/notices
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
[[ -f $map ]] || { echo "FAIL: no link map $map: build the file first" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A build tree of its own for the small maps: relative paths in them are read against it.
build=$scratch/build
mkdir -p "$build"
touch "$build/CMakeCache.txt"

# gnu_map FILE...: a GNU ld map (-Map) whose inputs are the build's own objects and FILEs, each
# an archive member "ARCHIVE(MEMBER)" or an object, as ld writes them.
gnu_map() {
    echo 'Archive member included to satisfy reference by file (symbol)'
    echo
    echo 'libgame.a(Unit1.cpp.obj)      CMakeFiles/igra.dir/src/main.cpp.obj (Game)'
    local input
    for input; do
        [[ $input == *')' ]] || continue
        if ((${#input} < 29)); then
            printf '%-30s%s\n' "$input" 'libgame.a(Unit1.cpp.obj) (wanted)'
        else
            printf '%s\n%30s%s\n' "$input" '' 'libgame.a(Unit1.cpp.obj) (wanted)'
        fi
    done
    printf '\nMemory Configuration\n\nName             Origin             Length             Attributes\n'
    printf '*default*        0x0000000000000000 0xffffffffffffffff\n\n'
    printf 'Linker script and memory map\n\n'
    echo 'LOAD CMakeFiles/igra.dir/src/main.cpp.obj'
    echo 'LOAD libgame.a'
    for input; do
        [[ $input == *')' ]] && echo "LOAD ${input%(*}" || echo "LOAD $input"
    done
    echo 'LOAD dll stuff'
    printf '                0x0000000140000000                __image_base__ = 0x140000000\n'
    printf ' .text          0x0000000140001000       0x30 CMakeFiles/igra.dir/src/main.cpp.obj\n'
}

# wasm_map FILE...: a wasm-ld map (--print-map) whose inputs are the build's own object, the
# linker's own section and FILEs, as wasm-ld writes them.
wasm_map() {
    echo '    Addr      Off     Size Out     In      Symbol'
    echo '       -       c5     1d0e CODE'
    echo '       -       c7        2         <internal>:(__wasm_call_ctors)'
    echo '       -       c7        2                 __wasm_call_ctors'
    echo '       -       ca       87         CMakeFiles/igra.dir/src/main.cpp.o:(__original_main)'
    echo '       -       ca       87                 __original_main'
    local input
    for input; do
        echo "       -      151       6c         $input:(.text.used)"
        echo "       -      151       6c                 used"
    done
    echo '     400      400       1c DATA'
}

# expect WHAT COMPONENTS MAP: the notices of MAP name exactly COMPONENTS (space-separated).
expect() {
    local what=$1 want=$2 seen
    if ! "$notices" --list "$3" "$folder" "$title" >"$scratch/list" 2>"$scratch/error"; then
        fail "$what: the notices failed: $(cat "$scratch/error")"
        return
    fi
    seen=$(cut -d: -f1 "$scratch/list" | xargs)
    if [[ $seen == "$want" ]]; then echo "ok: $what: $seen"; else fail "$what: the notices name '$seen', not '$want'"; fi
}

# refuse WHAT INPUT MAP: the notices of MAP stop with a sentence that names INPUT.
refuse() {
    if "$notices" "$3" "$folder" "$title" >/dev/null 2>"$scratch/error"; then
        fail "$1: the notices were written"
    elif grep -qF -- "$2" "$scratch/error"; then
        echo "ok: $1: $(head -n 1 "$scratch/error" | cut -c1-160)"
    else
        fail "$1: the failure does not name $2: $(cat "$scratch/error")"
    fi
}

echo "--- the inputs of small maps, however their paths are written"
gnu_map '/usr/x86_64-w64-mingw32/lib/crt2.o' '../cross/lib/gcc/libstdc++.a(string-inst.o)' \
    '/opt/cross tools/lib/libwinpthread.a(thread.o)' \
    '/opt/cross (x86)/lib/libgcc.a(_chkstk_ms.o)' >"$build/gnu.map"
expect "GNU ld: absolute, relative, with a space, with parentheses" \
    "gcc-runtime mingw-w64 winpthreads" "$build/gnu.map"
wasm_map '/usr/share/emscripten/cache/sysroot/lib/wasm32-emscripten/libc.a(qsort.o)' \
    '../emsdk/cache/libc++-noexcept.a(string.o)' \
    '/home/player/my cache/sysroot/lib/libdlmalloc.a(dlmalloc.o)' >"$build/wasm.map"
expect "wasm-ld: absolute, relative, with a space" "dlmalloc llvm-runtime musl-qsort" "$build/wasm.map"
gnu_map '/usr/lib/gcc/x86_64-linux-gnu/12/../../../x86_64-linux-gnu/Scrt1.o' \
    '/usr/lib/x86_64-linux-gnu/crti.o' '/usr/lib/gcc/x86_64-linux-gnu/12/crtbeginS.o' \
    '/usr/lib/x86_64-linux-gnu/libxcb-randr.a(randr.o)' '/lib/aarch64-linux-gnu/libxcb.a(xcb_conn.o)' \
    '/usr/lib/x86_64-linux-gnu/libxcb-shm.a(shm.o)' \
    '/usr/lib/x86_64-linux-gnu/libXau.a(AuRead.o)' '/usr/lib/x86_64-linux-gnu/libXdmcp.a(Wrap.o)' \
    '/usr/lib/x86_64-linux-gnu/libc_nonshared.a(atexit.oS)' '/lib/x86_64-linux-gnu/libc.so.6' \
    '/lib/x86_64-linux-gnu/libm.so.6' '/lib64/ld-linux-x86-64.so.2' \
    '/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a(string-inst.o)' >"$build/linux.map"
expect "GNU ld, a Linux program: the start files, the X libraries, the shared C library" \
    "gcc-runtime glibc libxau libxdmcp xcb" "$build/linux.map"
# A member of libc_nonshared.a that nobody has read the licence of, and a shared library besides
# the C library, are unknown too.
for unknown in '/usr/lib/x86_64-linux-gnu/libc_nonshared.a(unread.oS)' \
    '/usr/lib/x86_64-linux-gnu/libX11.so.6'; do
    gnu_map '/usr/lib/x86_64-linux-gnu/crti.o' "$unknown" >"$build/unknown.map"
    refuse "GNU ld, a Linux program with an unknown input $unknown" "$unknown" "$build/unknown.map"
done
for unknown in '/usr/lib/unknown/libunknown.a(unknown.o)' '../vendor/libvendor.a(vendor.o)' \
    '/opt/my tools/libspaced.a(spaced.o)' '/opt/sdk:2/libcolon.a(colon.o)' \
    '/opt/sdk (beta)/libbeta.a(beta.o)' '../vendor/startup.o'; do
    gnu_map '/usr/x86_64-w64-mingw32/lib/crt2.o' "$unknown" >"$build/unknown.map"
    refuse "GNU ld, an unknown input $unknown" "$unknown" "$build/unknown.map"
    wasm_map '/usr/share/emscripten/cache/sysroot/lib/wasm32-emscripten/libc.a(qsort.o)' \
        "$unknown" >"$build/unknown.map"
    refuse "wasm-ld, an unknown input $unknown" "$unknown" "$build/unknown.map"
done
gnu_map >"$build/own.map"
refuse "a map of the build's own inputs alone" "names no input from the tool chain" "$build/own.map"
echo 'not a map' >"$build/other.map"
refuse "a map of neither linker" "neither GNU ld's map" "$build/other.map"

echo "--- the real map, and a component without a notice"
if "$notices" --list "$map" "$folder" "$title" "${extra[@]}" >"$scratch/components" 2>"$scratch/error"; then
    cut -c1-200 "$scratch/components"
    "$notices" "$map" "$folder" "$title" "${extra[@]}" >"$scratch/expected"
else
    fail "the map's inputs are not all covered by notices: $(cat "$scratch/error")"
fi
if [[ -s $scratch/components ]]; then
    cp -r "$folder" "$scratch/notices"
    first=$(head -n 1 "$scratch/components" | cut -d: -f1)
    rm "$scratch/notices/$first.txt"
    if "$notices" "$map" "$scratch/notices" "$title" "${extra[@]}" >/dev/null 2>"$scratch/error"; then
        fail "the notices were written without the notice of $first"
    elif grep -q "no notice for the component $first " "$scratch/error"; then
        echo "ok: the missing notice of $first is named"
    else
        fail "the failure does not name the component $first: $(cat "$scratch/error")"
    fi
fi

echo "--- the notices each download carries"
for carrier in "${carriers[@]}"; do
    kind=${carrier%%:*} path=${carrier#*:}
    [[ -f $path ]] || { fail "$path is missing: build it first"; continue; }
    case $kind in
    exe) wrestool -x --raw -t 10 -n NOTICES "$path" >"$scratch/carried" ;;
    msi)
        rm -rf "$scratch/msi"
        msiextract -C "$scratch/msi" "$path" >/dev/null
        find "$scratch/msi" -name THIRD-PARTY-NOTICES.txt -exec cat {} + >"$scratch/carried"
        ;;
    html) sed -n '/^<!--$/,/^-->$/{/^<!--$/d;/^-->$/d;p}' "$path" >"$scratch/carried" ;;
    text) cp "$path" "$scratch/carried" ;;
    *) fail "unknown carrier $carrier" && continue ;;
    esac
    if [[ -s $scratch/expected ]] && cmp -s "$scratch/expected" "$scratch/carried"; then
        echo "ok: $path"
    else
        fail "$path ($kind) does not carry the notices that the map asks for"
    fi
done
echo "$failures failed"
((failures == 0))
