#!/usr/bin/env bash
# Installs the page test's npm packages (puppeteer-core, exactly as package-lock.json pins them)
# into a folder of the build, once and again whenever the lock file changes.
# Usage: npm-setup.sh TESTS_WEB_FOLDER NPM_FOLDER
set -euo pipefail
source_folder=$1
npm_folder=$2
if ! command -v npm >/dev/null; then
    echo "npm is missing: scripts/install-deps --web installs it." >&2
    exit 1
fi
mkdir -p "$npm_folder"
if cmp -s "$source_folder/package-lock.json" "$npm_folder/package-lock.json" &&
    [[ -d "$npm_folder/node_modules/puppeteer-core" ]]; then
    exit 0
fi
cp "$source_folder/package.json" "$source_folder/package-lock.json" "$npm_folder/"
if ! (cd "$npm_folder" && timeout 240 npm ci --no-audit --no-fund --ignore-scripts); then
    echo "npm ci could not install the page test's packages (is the npm registry reachable?)." >&2
    exit 1
fi
