#!/usr/bin/env bash
# A signed release, with throwaway keys made here (a code-signing certificate, an OpenPGP key in a
# keyring of its own): scripts/release refuses an incomplete set of keys, a wrong passphrase, a
# certificate that is not for code signing or has expired and an expired OpenPGP key, each with
# its sentence and before it builds; with every key it signs. Authenticode accepts the Windows
# program and installer against the certificate and gpg accepts SHA256SUMS.asc; the program without
# its signature, and what the installer's signature covers, are the unsigned release's, and every
# other download is the unsigned release's too; a file changed after signing fails both checks;
# the signed program runs under Wine and the signed installer installs and uninstalls; a second
# signed release of the same commit, its passphrase read from a descriptor, has the same bytes;
# and no passphrase is in any output or file. The unsigned release is put back where it was.
# Usage: signed.sh RELEASE_FOLDER   (an unsigned release, cut in this clone)
set -euo pipefail
unsigned_final=$(realpath "$1")
clone=$(cd "$(dirname "$0")/../.." && pwd -P)
cd "$clone"
version=${unsigned_final##*/igra-}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for tool in openssl osslsigncode gpg gpgconf msiinfo; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps --release --windows installs it)"
done
[[ $unsigned_final == "$clone/dist/igra-$version" ]] || fail "$unsigned_final is not this clone's release folder"
[[ ! -e $unsigned_final/SHA256SUMS.asc ]] || fail "$unsigned_final is signed: give an unsigned release"
# shellcheck disable=SC2016 # the backquotes are the notes' own
cut_from=$(sed -n 's/^Cut from commit `\([0-9a-f]\{40,64\}\)`.*/\1/p' "$unsigned_final/RELEASE-NOTES.md")
[[ $cut_from == "$(git rev-parse HEAD)" ]] ||
    fail "$unsigned_final was cut from ${cut_from:-a commit its notes do not name}, not from HEAD: release HEAD first"
probe_exe=$(find "$clone/build-windows" -name probe.exe -print -quit)
[[ -n $probe_exe ]] || fail "build-windows has no probe.exe: run scripts/test --windows first"

# The unsigned release waits beside the clone's dist folder while the signed ones are cut.
scratch=$(mktemp -d "$clone/dist/.signed.XXXXXX")
unsigned=$scratch/unsigned
mv "$unsigned_final" "$unsigned"
export GNUPGHOME=$scratch/gnupg
cleanup() {
    gpgconf --kill all 2>/dev/null || true
    rm -rf "$unsigned_final"
    mv "$unsigned" "$unsigned_final"
    rm -rf "$scratch"
}
trap cleanup EXIT

echo "--- throwaway keys"
keys=$scratch/keys
mkdir -m 700 "$keys" "$GNUPGHOME"
passphrase="throwaway-$RANDOM-$RANDOM-passphrase"
printf '%s\n' "$passphrase" >"$keys/pass"
printf 'not-%s\n' "$passphrase" >"$keys/wrong-pass"
# certificate NAME USAGE [DAYS]: NAME.pem and NAME.p12 (under the passphrase), self-signed, with
# the extended key usage USAGE, valid for DAYS days from now.
certificate() {
    openssl req -x509 -newkey rsa:3072 -nodes -keyout "$keys/$1.key" -out "$keys/$1.pem" \
        -days "${3:-30}" -subj "/CN=Igra test signer ($1)" -addext "extendedKeyUsage=$2" \
        -addext keyUsage=digitalSignature 2>/dev/null
    openssl pkcs12 -export -inkey "$keys/$1.key" -in "$keys/$1.pem" -out "$keys/$1.p12" -passout "file:$keys/pass"
}
certificate signer codeSigning
certificate server serverAuth
# One that expired in 2020: openssl's ca command sets the dates.
(
    cd "$keys"
    : >index.txt
    echo 01 >serial
    printf '%s\n' '[ca]' 'default_ca = c' '[c]' 'database = index.txt' 'serial = serial' \
        'new_certs_dir = .' 'default_md = sha256' 'policy = p' 'x509_extensions = e' \
        '[p]' 'commonName = supplied' '[e]' 'extendedKeyUsage = codeSigning' \
        'keyUsage = digitalSignature' >ca.cnf
    openssl req -new -newkey rsa:3072 -nodes -keyout expired.key -out expired.csr \
        -subj "/CN=Igra test signer (expired)" 2>/dev/null
    openssl ca -batch -config ca.cnf -selfsign -keyfile expired.key -in expired.csr -out expired.pem \
        -startdate 20200101000000Z -enddate 20200102000000Z >/dev/null 2>&1
    openssl pkcs12 -export -inkey expired.key -in expired.pem -out expired.p12 -passout file:pass
)
openpgp_key() {
    gpg --batch --passphrase '' --quick-gen-key "$1 <test@igra.invalid>" rsa3072 sign "$2" 2>/dev/null
    gpg --batch --with-colons --list-secret-keys "$1" 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }'
}
fingerprint=$(openpgp_key "Igra test release key" 1d)
expired_fingerprint=$(openpgp_key "Igra test expired key" seconds=1)
sleep 2

# release LOG [SETTING=VALUE...]: scripts/release with only the settings given, its output in LOG.
release() {
    local log=$1
    shift
    env -u IGRA_SIGN_PKCS12 -u IGRA_SIGN_PKCS11_MODULE -u IGRA_SIGN_PKCS11_KEY -u IGRA_SIGN_CERT \
        -u IGRA_SIGN_PASSFILE -u IGRA_SIGN_PASSFD -u IGRA_SIGN_TIMESTAMP -u IGRA_OPENPGP_KEY \
        "$@" scripts/release >"$log" 2>&1
}
no_secret() {
    ! grep -rqaF "$passphrase" "$@" || fail "the passphrase is in $*"
    ! grep -rqa 'PRIVATE KEY' "$@" || fail "a private key is in $*"
}

echo "--- refusals, each before anything is built"
p12=IGRA_SIGN_PKCS12=$keys/signer.p12 pass=IGRA_SIGN_PASSFILE=$keys/pass gpgkey=IGRA_OPENPGP_KEY=$fingerprint
refusals=(
    "$p12|a signed release needs every key: IGRA_SIGN_PKCS12 set, but not IGRA_SIGN_PASSFILE (or IGRA_SIGN_PASSFD), IGRA_OPENPGP_KEY"
    "$gpgkey|a signed release needs every key: IGRA_OPENPGP_KEY set, but not IGRA_SIGN_PKCS12 (or IGRA_SIGN_PKCS11_MODULE, IGRA_SIGN_PKCS11_KEY and IGRA_SIGN_CERT), IGRA_SIGN_PASSFILE (or IGRA_SIGN_PASSFD)"
    "$p12 $pass $gpgkey IGRA_SIGN_PKCS11_MODULE=/x.so|IGRA_SIGN_PKCS12 and the PKCS#11 settings"
    "$p12 IGRA_SIGN_PASSFILE=$keys/wrong-pass $gpgkey|the passphrase does not open $keys/signer.p12"
    "IGRA_SIGN_PKCS12=$keys/server.p12 $pass $gpgkey|is not for code signing"
    "IGRA_SIGN_PKCS12=$keys/expired.p12 $pass $gpgkey|expired on Jan  2 00:00:00 2020 GMT"
    "$p12 $pass IGRA_OPENPGP_KEY=${fingerprint:24}|must be a key's whole fingerprint"
    "$p12 $pass IGRA_OPENPGP_KEY=${fingerprint//[0-9]/0}|holds no secret OpenPGP key"
    "$p12 $pass IGRA_OPENPGP_KEY=$expired_fingerprint|the OpenPGP key $expired_fingerprint expired on"
)
for refusal in "${refusals[@]}"; do
    IFS='|' read -r settings sentence <<<"$refusal"
    # shellcheck disable=SC2086 # the settings are words
    if release "$scratch/refused.log" $settings; then
        fail "a release with $settings was not refused"
    fi
    grep -qF "release: " "$scratch/refused.log" && grep -qF "$sentence" "$scratch/refused.log" ||
        fail "a release with $settings said $(cat "$scratch/refused.log"), not '$sentence'"
    ! grep -q '^== ' "$scratch/refused.log" || fail "a release with $settings began to build"
    [[ ! -e $unsigned_final ]] || fail "a refused release left $unsigned_final"
    no_secret "$scratch/refused.log"
    echo "ok: refused: $sentence"
done

echo "--- a signed release"
release "$scratch/first.log" "$p12" "$pass" "$gpgkey" || {
    tail -n 30 "$scratch/first.log"
    fail "the signed release failed"
}
grep -qF "release: signed: the Windows files by CN = Igra test signer (signer) (Authenticode), SHA256SUMS by the OpenPGP key $fingerprint" \
    "$scratch/first.log" || fail "the release did not say how it is signed"
# The folder keeps its name, which the release's check reads the version from.
mkdir "$scratch/first"
signed=$scratch/first/igra-$version
mv "$unsigned_final" "$signed"
no_secret "$scratch/first.log" "$signed"
tests/release/check_release.sh "$signed" >"$scratch/check.log" 2>&1 || {
    cat "$scratch/check.log"
    fail "the signed release's folder is not whole"
}
grep -qF "$fingerprint" "$signed/RELEASE-NOTES.md" || fail "the release notes do not name the OpenPGP key"
exe=$signed/igra-$version-windows-x64.exe msi=$signed/igra-$version-windows-x64.msi
for file in "$exe" "$msi"; do
    osslsigncode verify -CAfile "$keys/signer.pem" -in "$file" >"$scratch/verify.log" 2>&1 &&
        grep -q 'Signature verification: ok' "$scratch/verify.log" ||
        fail "Authenticode does not accept $(basename "$file"): $(tail -n 3 "$scratch/verify.log")"
done
(cd "$signed" && gpg --batch --verify SHA256SUMS.asc SHA256SUMS 2>/dev/null && sha256sum --quiet -c SHA256SUMS) ||
    fail "SHA256SUMS.asc or SHA256SUMS does not check"
! grep -q 'SHA256SUMS' "$signed/SHA256SUMS" || fail "SHA256SUMS lists itself or its signature"
echo "ok: Authenticode and gpg accept the signed files"

echo "--- the signed files are the unsigned release's, signed"
osslsigncode remove-signature -in "$exe" -out "$scratch/unsigned.exe" >/dev/null
cmp "$scratch/unsigned.exe" "$unsigned/igra-$version-windows-x64.exe" ||
    fail "the program without its signature is not the unsigned release's"
osslsigncode extract-data -h sha256 -in "$msi" -out "$scratch/signed.data" >/dev/null
osslsigncode extract-data -h sha256 -in "$unsigned/igra-$version-windows-x64.msi" -out "$scratch/unsigned.data" >/dev/null
cmp "$scratch/signed.data" "$scratch/unsigned.data" ||
    fail "what the installer's signature covers is not the unsigned installer"
for file in "$unsigned"/*; do
    name=$(basename "$file")
    case $name in
    *.exe | *.msi | RELEASE-NOTES.md | SHA256SUMS) ;;
    *) cmp "$file" "$signed/$name" || fail "$name differs between the unsigned and the signed release" ;;
    esac
done
echo "ok: the same bytes but the signatures"

echo "--- a file changed after signing fails both checks"
changed=$scratch/changed
cp -r "$signed" "$changed"
printf 'X' | dd of="$changed/igra-$version-windows-x64.exe" bs=1 seek=4096 conv=notrunc status=none
! osslsigncode verify -CAfile "$keys/signer.pem" -in "$changed/igra-$version-windows-x64.exe" >/dev/null 2>&1 ||
    fail "Authenticode accepts a changed program"
! (cd "$changed" && sha256sum --quiet -c SHA256SUMS >/dev/null 2>&1) || fail "SHA256SUMS accepts a changed program"
sed -i '1s/^./0/' "$changed/SHA256SUMS"
! gpg --batch --verify "$changed/SHA256SUMS.asc" "$changed/SHA256SUMS" 2>/dev/null ||
    fail "gpg accepts a changed SHA256SUMS"
echo "ok: a changed program and a changed SHA256SUMS are refused"

echo "--- the signed program and installer under Wine"
# In a subshell: the Wine session's settings (HOME, DISPLAY, WINEPREFIX...) and its exit trap
# stay there, away from the second release.
(
    # shellcheck source=tests/windows/wine-session.sh
    source tests/windows/wine-session.sh
    # shellcheck source=tests/windows/wine-checks.sh
    source tests/windows/wine-checks.sh
    wine_session_start 96
    wine_check_clean_run "$exe" "$probe_exe" "$scratch"
    installer_version=$version
    [[ $installer_version =~ ^[0-9]+\.[0-9]+$ ]] && installer_version+=.0
    wine_check_installer "$msi" "$unsigned/igra-$version-windows-x64.exe" \
        "$clone/build-windows/THIRD-PARTY-NOTICES.txt" "$installer_version" "$probe_exe" "$scratch"
)
echo "ok: the signed program runs; the signed installer installs and uninstalls"

echo "--- the same commit signed again, the passphrase from a descriptor"
release "$scratch/second.log" "$p12" IGRA_SIGN_PASSFD=3 "$gpgkey" 3<"$keys/pass" || {
    tail -n 30 "$scratch/second.log"
    fail "the second signed release failed"
}
no_secret "$scratch/second.log" "$unsigned_final"
cmp "$signed/SHA256SUMS" "$unsigned_final/SHA256SUMS" || fail "two signed releases of one commit differ"
diff -r "$signed" "$unsigned_final" >/dev/null || fail "two signed releases of one commit hold different files"
echo "ok: the same bytes twice"
echo "PASS"
