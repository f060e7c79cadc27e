#!/usr/bin/env bash
# Runs a link command and writes its standard output to MAP: there wasm-ld prints the map that
# -Wl,--print-map asks for (emcc drops -Wl,--Map=FILE). Used as the program's linker launcher.
# Usage: link-map.sh MAP COMMAND...
set -euo pipefail
map=$1
shift
"$@" >"$map"
