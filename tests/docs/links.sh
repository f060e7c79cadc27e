#!/usr/bin/env bash
# The documentation's links lead somewhere: every relative link, image or HTML href/src in
# README.md and docs/*.md names a file or folder of the tree, and every anchor (#...) names a
# heading of the Markdown file it points into, by GitHub's rules for a heading's anchor. Links
# with a scheme (https:, mailto:) are left alone: the check needs no network. Prints one line for
# each link that leads nowhere, FILE:LINE first, and fails if there is one.
# Usage: links.sh SOURCE_FOLDER
set -euo pipefail
# Headings in Bulgarian: lower case and letter classes by Unicode.
export LC_ALL=C.UTF-8
root=$(realpath "$1")
cd "$root"
shopt -s nullglob
pages=(README.md docs/*.md)
if [[ ! -f README.md ]]; then
    echo "FAIL: no README.md in $root"
    exit 1
fi

# scan FILE: prints "H<TAB>TEXT" for each heading, "A<TAB>NAME" for each HTML id or name, and
# "L<TAB>LINE<TAB>TARGET" for each link, outside code blocks and code spans.
scan() {
    awk '
    BEGIN { fence = ""; code = 0; blank = 1; para = "" }
    {
        line = $0
        if (fence != "") {
            if (index(line, fence) && line ~ /^ ? ? ?(```+|~~~+)[ \t]*$/) fence = ""
            next
        }
        if (match(line, /^ ? ? ?(```|~~~)/)) {
            fence = substr(line, RSTART + RLENGTH - 3, 3)
            para = ""; blank = 0
            next
        }
        # An indented code block starts after a blank line and cannot interrupt a paragraph.
        if (line ~ /^(    |\t)/ && (blank || code)) { code = 1; next }
        if (line ~ /^[ \t]*$/) { blank = 1; code = 0; para = ""; next }
        code = 0; blank = 0
        if (line ~ /^ ? ? ?#+([ \t]|$)/ && match(line, /#+/) && RLENGTH <= 6) {
            text = line
            sub(/^ *#+[ \t]*/, "", text)
            sub(/[ \t]+#+[ \t]*$/, "", text)
            sub(/[ \t]+$/, "", text)
            print "H\t" text
            para = ""
        } else if (para != "" && line ~ /^ ? ? ?(=+|-+)[ \t]*$/) {
            print "H\t" para
            para = ""
            next
        } else if (line ~ /^ ? ? ?([-*+]|[0-9]+[.)])[ \t]|^ ? ? ?[>|]/) {
            para = ""
        } else {
            para = line
            sub(/^ +/, "", para)
            sub(/[ \t]+$/, "", para)
        }
        gsub(/`[^`]*`/, "", line)
        rest = line
        while (match(rest, /(id|name)="[^"]*"/)) {
            value = substr(rest, RSTART, RLENGTH)
            sub(/^[a-z]*="/, "", value)
            print "A\t" substr(value, 1, length(value) - 1)
            rest = substr(rest, RSTART + RLENGTH)
        }
        rest = line
        while (match(rest, /\]\([^)]*\)/)) {
            print "L\t" NR "\t" substr(rest, RSTART + 2, RLENGTH - 3)
            rest = substr(rest, RSTART + RLENGTH)
        }
        rest = line
        while (match(rest, /(href|src)="[^"]*"/)) {
            value = substr(rest, RSTART, RLENGTH)
            sub(/^[a-z]*="/, "", value)
            print "L\t" NR "\t" substr(value, 1, length(value) - 1)
            rest = substr(rest, RSTART + RLENGTH)
        }
        if (match(line, /^ ? ? ?\[[^]]+\]:[ \t]*[^ \t]+/)) {
            value = substr(line, RSTART, RLENGTH)
            sub(/^[^]]*\]:[ \t]*/, "", value)
            print "L\t" NR "\t" value
        }
    }' "$1"
}

# slugs: reads headings' text, one a line, and prints each one's anchor as GitHub makes it: the
# text as shown (links and images by their text, no HTML tags), in lower case, without anything
# but letters, digits, "_", "-" and spaces, spaces made hyphens; a repeated anchor gets -1, -2...
slugs() {
    sed -E 's/!?\[([^]]*)\]\([^)]*\)/\1/g; s/<[^>]*>//g; s/.*/\L&/; s/[^[:alnum:]_ -]//g; s/ /-/g' |
        awk '{ n = seen[$0]++; print (n ? $0 "-" n : $0) }'
}

# decode TEXT: TEXT with its %XX escapes decoded.
decode() {
    local text=${1//\\/\\\\}
    printf '%b' "${text//%/\\x}"
}

declare -A anchors=() scanned=()
# load FILE: records FILE's anchors (its headings' and its HTML ids and names), once.
load() {
    [[ -n ${scanned[$1]:-} ]] && return
    scanned[$1]=1
    local scanned_lines slug
    scanned_lines=$(scan "$1")
    while IFS= read -r slug; do
        anchors["$1#$slug"]=1
    done < <(awk -F'\t' '$1 == "H" { print $2 }' <<<"$scanned_lines" | slugs
             awk -F'\t' '$1 == "A" { print $2 }' <<<"$scanned_lines")
}

failures=0
links=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
for page in "${pages[@]}"; do
    while IFS=$'\t' read -r kind number target; do
        [[ $kind == L ]] || continue
        # <target> or target "title": the target alone.
        target=${target#"${target%%[! ]*}"}
        if [[ $target == \<* ]]; then
            target=${target#<}
            target=${target%%>*}
        else
            target=${target%% *}
        fi
        [[ -z $target || $target =~ ^[A-Za-z][A-Za-z0-9+.-]*: || $target == //* ]] && continue
        links=$((links + 1))
        path=${target%%#*}
        anchor=
        [[ $target == *#* ]] && anchor=${target#*#}
        if [[ -z $path ]]; then
            file=$page
        else
            path=$(decode "$path")
            if [[ $path == /* ]]; then
                file=$(realpath -m "$root$path")
            else
                file=$(realpath -m "$(dirname "$root/$page")/$path")
            fi
            if [[ $file != "$root" && $file != "$root"/* ]]; then
                fail "$page:$number: $target leads out of the tree"
                continue
            fi
            if [[ ! -e $file ]]; then
                fail "$page:$number: $target leads nowhere (no file ${file#"$root"/})"
                continue
            fi
            file=${file#"$root"/}
        fi
        [[ -z $anchor ]] && continue
        anchor=$(decode "$anchor")
        if [[ -d $file ]]; then
            fail "$page:$number: $target names an anchor in a folder"
        elif [[ $file == *.md ]]; then
            load "$file"
            [[ -n ${anchors["$file#$anchor"]:-} ]] ||
                fail "$page:$number: $target leads nowhere (no heading #$anchor in $file)"
        elif [[ ! $anchor =~ ^L[0-9]+(-L[0-9]+)?$ ]]; then
            fail "$page:$number: $target names an anchor in $file, which has no headings"
        fi
    done < <(scan "$page")
done
echo "${#pages[@]} files, $links relative links and anchors checked"
((failures == 0))
