#!/usr/bin/env bash
# Writes the third-party notices of one linked file from the map its linker wrote (GNU ld's
# -Map, wasm-ld's --print-map). Every input the linker took from the tool chain (named by an
# absolute path; the build's own inputs are named relative to the build folder) is looked up in
# the folder's `components`, and the notice of each component found (COMPONENT.txt) is written
# once, in name order, under a heading. It fails, naming what is missing, on an input that no
# line of `components` matches and on a component without a notice file, so that no file ships
# without the notices of what it holds.
# Usage: notices.sh [--list] MAP NOTICES_FOLDER TITLE [COMPONENT...]
#   TITLE      the file the notices are for, as the heading names it
#   COMPONENT  a component the file holds that the linker does not see (emscripten's JavaScript
#              runtime, which emcc writes around the program)
#   --list     print each component with the inputs that brought it in, instead of the notices
set -euo pipefail
list=false
if [[ ${1:-} == --list ]]; then
    list=true
    shift
fi
if (($# < 3)); then
    echo "Usage: notices.sh [--list] MAP NOTICES_FOLDER TITLE [COMPONENT...]" >&2
    exit 2
fi
map=$1 folder=$2 title=$3
shift 3
[[ -r $map ]] || { echo "notices: cannot read the link map $map" >&2; exit 1; }
[[ -r $folder/components ]] || { echo "notices: $folder/components is missing" >&2; exit 1; }

# "COMPONENT<tab>INPUT" for every input from outside the build, and for each extra component.
found=$(grep -oE '(^|[[:space:]])/[^[:space:]():]+\.(a\([^)]*\)|o|obj)' "$map" | sed 's/^[[:space:]]*//' |
    LC_ALL=C sort -u | awk -v rules="$folder/components" '
        BEGIN {
            while ((getline line < rules) > 0) {
                if (line ~ /^[[:space:]]*(#|$)/) continue
                split(line, field, /[[:space:]]+/)
                files[++count] = field[1]; members[count] = field[2]; names[count] = field[3]
            }
        }
        {
            path = $0; member = "-"
            if (match(path, /\([^)]*\)$/)) {
                member = substr(path, RSTART + 1, RLENGTH - 2)
                path = substr(path, 1, RSTART - 1)
            }
            file = path; sub(/.*\//, "", file)
            for (i = 1; i <= count; ++i) {
                if (file ~ ("^(" files[i] ")$") && member ~ ("^(" members[i] ")$")) {
                    print names[i] "\t" file (member == "-" ? "" : "(" member ")")
                    next
                }
            }
            print "notices: no component in " rules " matches " $0 > "/dev/stderr"
            failed = 1
        }
        END { exit failed }')
for component in "$@"; do
    found+=$'\n'"$component"$'\t'"(outside the link)"
done
found=$(LC_ALL=C sort -u <<<"$found" | sed '/^$/d')
[[ -n $found ]] || { echo "notices: $map names no input from the tool chain" >&2; exit 1; }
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
