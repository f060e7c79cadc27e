#!/usr/bin/env bash
# Writes the third-party notices of one linked file from the map its linker wrote (GNU ld's
# -Map, wasm-ld's --print-map). Every input the map names is classified: the build's own (a file
# inside the build folder, where the linker ran), the linker's own (wasm-ld's <internal>, GNU
# ld's "dll stuff" and "linker stubs"), or a component of the tool chain, looked up in the
# folder's `components`; the notice of each component found (COMPONENT.txt) is written once, in
# name order, under a heading. Any other input (an unknown library, wherever it lies and however
# its path is written) stops it with a sentence naming the input, as does a component without a
# notice file, so that no file ships without the notices of what it holds.
# Usage: notices.sh [--list] [--build FOLDER] MAP NOTICES_FOLDER TITLE [COMPONENT...]
#   TITLE      the file the notices are for, as the heading names it
#   COMPONENT  a component the file holds that the linker does not see (emscripten's JavaScript
#              runtime, which emcc writes around the program)
#   --list     print each component with the inputs that brought it in, instead of the notices
#   --build    the folder the linker ran in, against which the map's relative paths are read
#              (default: the top of the CMake build tree that holds the map, where Ninja links)
set -euo pipefail
list=false build=
while (($# > 0)); do
    case $1 in
    --list) list=true ;;
    --build) build=${2:?notices: --build needs a folder} && shift ;;
    *) break ;;
    esac
    shift
done
if (($# < 3)); then
    echo "Usage: notices.sh [--list] [--build FOLDER] MAP NOTICES_FOLDER TITLE [COMPONENT...]" >&2
    exit 2
fi
map=$1 folder=$2 title=$3
shift 3
die() {
    echo "notices: $*" >&2
    exit 1
}
[[ -r $map ]] || die "cannot read the link map $map"
[[ -r $folder/components ]] || die "$folder/components is missing"
if [[ -z $build ]]; then
    build=$(dirname "$(realpath "$map")")
    until [[ -f $build/CMakeCache.txt ]]; do
        [[ $build != / ]] || die "$map lies in no CMake build tree: name the folder the linker ran in with --build"
        build=$(dirname "$build")
    done
fi
build=$(realpath "$build")

# The map's inputs, one a line: "NAME<TAB>PATH<TAB>MEMBER", NAME as the map writes it, MEMBER "-"
# for a file outside an archive. Or one line "format<TAB>unknown" for a map of neither linker.
# - GNU ld: the objects on its LOAD lines, and the archive members under "Archive member
#   included...", one at the start of a line; a name shorter than 29 characters has the file
#   that wanted it on the same line, from column 31 (29 and more: on the next line).
# - wasm-ld: each input section, indented by eight after the three number columns, written
#   "FILE:(SECTION)", FILE being PATH or ARCHIVE(MEMBER).
inputs=$(awk '
    function emit(name, path, member) {
        member = "-"; path = name
        if (name ~ /\)$/ && index(name, "(") > 0) {
            split_at = 0
            for (i = length(name); i > 0; --i) if (substr(name, i, 1) == "(") { split_at = i; break }
            member = substr(name, split_at + 1, length(name) - split_at - 1)
            path = substr(name, 1, split_at - 1)
        }
        if (!(name in seen)) { seen[name] = 1; print name "\t" path "\t" member }
        format = 1
    }
    /^Archive member included to satisfy reference by file \(symbol\)$/ { section = "members"; gnu = 1; next }
    /^(Discarded input sections|Allocating common symbols|Memory Configuration|Linker script and memory map)$/ {
        section = $0; gnu = 1; next
    }
    section == "members" && /^[^[:space:]]/ {
        name = $0
        if (length(name) > 30 && substr(name, 29, 2) == "  ") { name = substr(name, 1, 30); sub(/ +$/, "", name) }
        emit(name); next
    }
    gnu && /^LOAD / {
        path = substr($0, 6)
        # An archive is an input through its members only (above).
        if (path !~ /\.(a|lib)$/) emit(path)
        next
    }
    /^ +(VA|Addr) +[A-Za-z]+ +Size +Out +In +Symbol$/ { wasm = 1; next }
    wasm && match($0, /^ *([-0-9a-f]+) +[0-9a-f]+ +[0-9a-f]+ /) {
        rest = substr($0, RLENGTH + 1)
        if (rest !~ /^        [^ ]/ || rest ~ /^                /) next
        sub(/^ +/, "", rest)
        cut = 0
        for (i = length(rest) - 1; i > 0; --i) if (substr(rest, i, 2) == ":(") { cut = i; break }
        if (cut > 0) emit(substr(rest, 1, cut - 1))
        next
    }
    END { if (!gnu && !wasm) print "format\tunknown" }
' "$map")
[[ $inputs != format$'\t'unknown ]] || die "$map is neither GNU ld's map (-Map) nor wasm-ld's (--print-map)"

# "COMPONENT<TAB>NAME" for every input from the tool chain, and for each extra component; every
# other input is the build's own or the linker's, or stops the notices (status 3).
status=0
found=$(awk -F'\t' -v rules="$folder/components" -v build="$build" '
    BEGIN {
        while ((getline line < rules) > 0) {
            if (line ~ /^[[:space:]]*(#|$)/) continue
            split(line, field, /[[:space:]]+/)
            files[++count] = field[1]; members[count] = field[2]; names[count] = field[3]
        }
    }
    # The path with "." and ".." taken out, read against the build folder when relative.
    function normal(path,    parts, n, i, out, depth, kept) {
        if (path !~ /^\//) path = build "/" path
        n = split(path, parts, "/")
        depth = 0
        for (i = 1; i <= n; ++i) {
            if (parts[i] == "" || parts[i] == ".") continue
            if (parts[i] == "..") { if (depth > 0) --depth; continue }
            kept[++depth] = parts[i]
        }
        out = ""
        for (i = 1; i <= depth; ++i) out = out "/" kept[i]
        return out == "" ? "/" : out
    }
    # What the linker makes itself: the synthetic sections of wasm-ld, the import tables and stubs
    # of GNU ld.
    ($2 == "<internal>" || $2 == "dll stuff" || $2 == "linker stubs") && $3 == "-" { next }
    {
        file = $2; sub(/.*\//, "", file)
        for (i = 1; i <= count; ++i) {
            if (file ~ ("^(" files[i] ")$") && $3 ~ ("^(" members[i] ")$")) {
                print names[i] "\t" $1
                next
            }
        }
        if (index(normal($2) "/", build "/") == 1) next
        print "notices: no component in " rules " claims the input \"" $1 "\", which lies outside the build folder " build ": add its line there, or take the library out of the link" > "/dev/stderr"
        failed = 1
    }
    END { exit failed ? 3 : 0 }' <<<"$inputs") || status=$?
((status == 0)) || exit 1
[[ -n $found ]] || die "$map names no input from the tool chain (is it the map of a whole program?)"
for component in "$@"; do
    found+=$'\n'"$component"$'\t'"(outside the link)"
done
found=$(LC_ALL=C sort -u <<<"$found")
components=$(cut -f1 <<<"$found" | uniq)

missing=0
for component in $components; do
    if [[ ! -f $folder/$component.txt ]]; then
        echo "notices: no notice for the component $component ($folder/$component.txt), which the" \
            "link takes from $(awk -F'\t' -v c="$component" '$1 == c { print $2; exit }' <<<"$found")" >&2
        missing=1
    fi
done
((missing == 0)) || exit 1

if $list; then
    awk -F'\t' '$1 != last { if (NR > 1) printf "\n"; printf "%s:", $1; last = $1 } { printf " %s", $2 }
        END { printf "\n" }' <<<"$found"
    exit 0
fi
rule=$(printf '=%.0s' {1..78})
cat <<EOF
Third-party notices for $title

Besides Igra's own code (MIT licence, in Igra's LICENSE file), it holds the
third-party code below, as the map written by its linker lists it, with the
notices that its licences ask for.
EOF
for component in $components; do
    printf '\n%s\n\n' "$rule"
    cat "$folder/$component.txt"
done
