# What a Windows file must do under Wine, sourced by the tests of the build's files and of a signed
# release's: a run of the game that leaves nothing behind, and an installer that installs, starts
# and uninstalls without a trace. Needs a Wine session (wine-session.sh) and a function fail.

# wine_check_clean_run EXE PROBE_EXE SCRATCH: EXE shows its window, closes on Alt+F4 and changes
# no file of the prefix and no registry entry naming the game.
wine_check_clean_run() {
    local exe=$1 probe_exe=$2 scratch=$3 game
    wine_snapshot "$scratch/before"
    wine "$exe" &
    game=$!
    timeout 60 wine "$probe_exe" wait-class IgraForm 30 || fail "the game's window did not show"
    timeout 60 wine "$probe_exe" key close >/dev/null
    timeout 60 tail --pid="$game" -f /dev/null || fail "the game did not end"
    wait "$game" || fail "the game ended with an error"
    wine_snapshot "$scratch/after"
    diff "$scratch/before.files" "$scratch/after.files" || fail "the run changed the prefix's files"
    diff "$scratch/before.keys" "$scratch/after.keys" || fail "the run left a registry entry naming the game"
}

# wine_snapshot PREFIX: stops Wine, so that the registry is written out, and lists the prefix's
# files (PREFIX.files) and the registry's mentions of the game (PREFIX.keys).
wine_snapshot() {
    timeout 60 wineserver -k || true
    timeout 60 wineserver -w
    (cd "$WINEPREFIX" && find . -type f ! -name '*.reg' -printf '%p %s\n' | sort) >"$1.files"
    (grep -ic igra "$WINEPREFIX"/*.reg || true) >"$1.keys"
}

# wine_check_installer MSI EXE NOTICES VERSION PROBE_EXE SCRATCH: MSI installs EXE and NOTICES
# into the user's Programs folder with a Start menu entry that starts the game and an Installed
# apps entry stating VERSION, then uninstalls leaving none of them.
wine_check_installer() {
    local msi=$1 exe=$2 notices=$3 version=$4 probe_exe=$5 scratch=$6
    local local_programs shortcut product entry text
    cp "$msi" "$scratch/igra.msi"
    timeout 120 wine msiexec /i "Z:$scratch/igra.msi" /qn || fail "the installer failed"
    local_programs=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/Programs' -print -quit)
    [[ -f $local_programs/Igra/igra.exe ]] || fail "igra.exe not installed in the user's Programs folder"
    cmp "$local_programs/Igra/igra.exe" "$exe" || fail "the installed igra.exe differs"
    cmp "$local_programs/Igra/THIRD-PARTY-NOTICES.txt" "$notices" ||
        fail "the third-party notices are not installed beside igra.exe"
    shortcut=$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/Igra.lnk' -print -quit)
    [[ -n $shortcut ]] || fail "no Start menu entry Igra"
    # Wine files a per-user product's entry under HKLM, where Windows would use HKCU.
    product=$(msiinfo export "$msi" Property | tr -d '\r' | awk '$1 == "ProductCode" { print $2 }')
    entry="Software\Microsoft\Windows\CurrentVersion\Uninstall\\$product"
    timeout 60 wine reg query "HKLM\\$entry" >"$scratch/uninstall.txt" 2>/dev/null ||
        timeout 60 wine reg query "HKCU\\$entry" >"$scratch/uninstall.txt" 2>/dev/null || true
    for text in "DisplayName" "DisplayVersion" "$version" "The Igra developers" "https://github.com/igra-game/igra"; do
        grep -qF "$text" "$scratch/uninstall.txt" || fail "the Installed apps entry lacks $text"
    done
    # Windows shows the entry's icon from the product's icon property (Wine's entry has no icon).
    # (grep reads a substitution: a pipe into grep -q would end msiinfo early, which pipefail
    # counts.)
    grep -q '^ARPPRODUCTICON' <(msiinfo export "$msi" Property) || fail "the installer names no icon for its entry"
    timeout 60 wine "$probe_exe" open-shortcut "$(winepath -w "$shortcut")" || fail "the Start menu entry could not be opened"
    timeout 60 wine "$probe_exe" wait-class IgraForm 30 || fail "the Start menu entry did not start the game"
    timeout 60 wine "$probe_exe" key close >/dev/null
    sleep 1
    timeout 120 wine msiexec /x "Z:$scratch/igra.msi" /qn || fail "uninstalling failed"
    [[ ! -e $local_programs/Igra ]] || fail "the program's folder is left after uninstalling"
    [[ ! -e $shortcut ]] || fail "the Start menu entry is left after uninstalling"
    ! timeout 60 wine reg query 'HKCU\Software\Igra' >/dev/null 2>&1 || fail "HKCU\\Software\\Igra is left"
    ! timeout 60 wine reg query "HKLM\\$entry" >/dev/null 2>&1 || fail "the Installed apps entry is left"
}
