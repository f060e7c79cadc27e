#!/usr/bin/env bash
# Builds the browser build in build-web/ and serves its page (index.html; igra.html is the same
# game in one file, to open from disk) on 127.0.0.1 at a free port until interrupted: prints the
# address and opens it in the browser ($BROWSER, or xdg-open) where there is one. Only the page's
# folder is served, and only to this machine.
# Usage: packaging/web/play.sh   (scripts/play --web runs it)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-web
scripts/install-deps --web
emcmake cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j2 --target page
exec python3 - "$build/page" <<'PYTHON'
import functools
import http.server
import os
import shutil
import subprocess
import sys

folder = sys.argv[1]


class Handler(http.server.SimpleHTTPRequestHandler):
    # The web app manifest's own type, which Python's table lacks.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".webmanifest": "application/manifest+json"}


handler = functools.partial(Handler, directory=folder)
with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
    address = f"http://127.0.0.1:{server.server_address[1]}/"
    print(f"The game is at {address} (Ctrl+C ends it)", flush=True)
    # $BROWSER (its first command; %s is the address), else xdg-open in a desktop session.
    opener = os.environ.get("BROWSER", "").split(":")[0]
    if not opener and (os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")):
        opener = shutil.which("xdg-open") or ""
    if opener:
        command = opener.replace("%s", address) if "%s" in opener else f"{opener} {address}"
        subprocess.Popen(command, shell=True, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
PYTHON
