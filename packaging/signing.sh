# shellcheck shell=bash
# Signing a release's downloads, sourced by scripts/release: Authenticode for the Windows program
# and installer (osslsigncode) and an OpenPGP signature of SHA256SUMS (gpg), each dated by a fixed
# time, so that one key and one commit give the same signed bytes. The keys come from settings
# (the environment), never from the tree; a passphrase is read once, from a file or a descriptor,
# and handed to the tools on a pipe: never on a command line, never printed, never written.
#
# The settings:
#   IGRA_SIGN_PKCS12          a PKCS#12 file with the code-signing certificate and its key, or
#   IGRA_SIGN_PKCS11_MODULE   a PKCS#11 module (a token's library), with
#   IGRA_SIGN_PKCS11_KEY      the key's PKCS#11 URI on the token, and
#   IGRA_SIGN_CERT            the key's certificate (PEM or DER)
#   IGRA_SIGN_PASSFILE        a file whose first line is the PKCS#12 passphrase or the token's PIN,
#   IGRA_SIGN_PASSFD          or an open descriptor to read it from (one of the two)
#   IGRA_SIGN_TIMESTAMP       an RFC 3161 timestamp server's URL (optional: a network service)
#   IGRA_OPENPGP_KEY          the OpenPGP signing key's fingerprint, in the caller's keyring
# None set: an unsigned release. Some but not all: refused.

# signing_settings: the names of the settings that are set, one per line.
signing_settings() {
    local name
    for name in IGRA_SIGN_PKCS12 IGRA_SIGN_PKCS11_MODULE IGRA_SIGN_PKCS11_KEY IGRA_SIGN_CERT \
        IGRA_SIGN_PASSFILE IGRA_SIGN_PASSFD IGRA_SIGN_TIMESTAMP IGRA_OPENPGP_KEY; do
        [[ -z ${!name:-} ]] || echo "$name"
    done
}

# signing_fail SENTENCE: stops with the sentence (as the release stops).
signing_fail() {
    echo "release: $*" >&2
    exit 1
}

# signing_prepare: checks the settings and the keys before anything is built, and reads the
# passphrase. Sets signing to true or false, and for a signed release signing_passphrase,
# signing_certificate (PEM, public), signing_subject, signing_openpgp_key and
# signing_openpgp_created (the key's creation time). Stops with one sentence on an incomplete
# set, a missing tool, a wrong passphrase, a certificate that is not for code signing or has
# expired, and an OpenPGP key that is missing, not for signing, expired or revoked.
signing_prepare() {
    signing=false
    [[ -n $(signing_settings) ]] || return 0
    local missing=()
    if [[ -n ${IGRA_SIGN_PKCS12:-} ]]; then
        [[ -z ${IGRA_SIGN_PKCS11_MODULE:-}${IGRA_SIGN_PKCS11_KEY:-}${IGRA_SIGN_CERT:-} ]] ||
            signing_fail "IGRA_SIGN_PKCS12 and the PKCS#11 settings (IGRA_SIGN_PKCS11_MODULE, IGRA_SIGN_PKCS11_KEY, IGRA_SIGN_CERT) are both set: name one key"
    else
        local name
        for name in IGRA_SIGN_PKCS11_MODULE IGRA_SIGN_PKCS11_KEY IGRA_SIGN_CERT; do
            [[ -n ${!name:-} ]] || missing+=("$name")
        done
        ((${#missing[@]} < 3)) || missing=("IGRA_SIGN_PKCS12 (or IGRA_SIGN_PKCS11_MODULE, IGRA_SIGN_PKCS11_KEY and IGRA_SIGN_CERT)")
    fi
    [[ -n ${IGRA_SIGN_PASSFILE:-}${IGRA_SIGN_PASSFD:-} ]] || missing+=("IGRA_SIGN_PASSFILE (or IGRA_SIGN_PASSFD)")
    [[ -z ${IGRA_SIGN_PASSFILE:-} || -z ${IGRA_SIGN_PASSFD:-} ]] ||
        signing_fail "IGRA_SIGN_PASSFILE and IGRA_SIGN_PASSFD are both set: name one"
    [[ -n ${IGRA_OPENPGP_KEY:-} ]] || missing+=(IGRA_OPENPGP_KEY)
    if ((${#missing[@]} > 0)); then
        local set
        set=$(signing_settings | paste -sd ' ')
        signing_fail "a signed release needs every key: $set set, but not $(printf '%s, ' "${missing[@]}" | sed 's/, $//') (unset them all for an unsigned release)"
    fi
    local tool
    for tool in osslsigncode openssl gpg; do
        command -v "$tool" >/dev/null || signing_fail "$tool is missing (scripts/install-deps --release installs it)"
    done
    # 2.9 reads the passphrase from standard input (-readpass -), sets the signing time (-time) and
    # extracts what a signature covers (extract-data); Debian 12's own 2.5 does none of these.
    local tool_version
    tool_version=$(osslsigncode --version 2>&1 | sed -n '1s/^osslsigncode \([0-9][0-9.]*\).*/\1/p')
    [[ -n $tool_version ]] && printf '%s\n' 2.9 "$tool_version" | sort -V -C ||
        signing_fail "osslsigncode ${tool_version:-of an unknown version} is too old: signing needs 2.9 or later (scripts/install-deps --release installs it, on Debian 12 from bookworm-backports)"

    # The passphrase, read once: a descriptor can be read only once.
    if [[ -n ${IGRA_SIGN_PASSFILE:-} ]]; then
        [[ -r $IGRA_SIGN_PASSFILE ]] || signing_fail "IGRA_SIGN_PASSFILE names $IGRA_SIGN_PASSFILE, which cannot be read"
        IFS= read -r signing_passphrase <"$IGRA_SIGN_PASSFILE" || [[ -n ${signing_passphrase:-} ]] ||
            signing_passphrase=
    else
        [[ $IGRA_SIGN_PASSFD =~ ^[0-9]+$ ]] || signing_fail "IGRA_SIGN_PASSFD must be a descriptor's number, not $IGRA_SIGN_PASSFD"
        { true <&"$IGRA_SIGN_PASSFD"; } 2>/dev/null || signing_fail "descriptor $IGRA_SIGN_PASSFD (IGRA_SIGN_PASSFD) is not open"
        IFS= read -r -u "$IGRA_SIGN_PASSFD" signing_passphrase || [[ -n ${signing_passphrase:-} ]] ||
            signing_passphrase=
        # Closed once read, so that no program the release starts inherits it.
        eval "exec $IGRA_SIGN_PASSFD<&-"
    fi

    # The certificate: from the PKCS#12 file, which the passphrase must open, or as named.
    if [[ -n ${IGRA_SIGN_PKCS12:-} ]]; then
        [[ -r $IGRA_SIGN_PKCS12 ]] || signing_fail "IGRA_SIGN_PKCS12 names $IGRA_SIGN_PKCS12, which cannot be read"
        signing_certificate=$(printf '%s\n' "$signing_passphrase" |
            openssl pkcs12 -in "$IGRA_SIGN_PKCS12" -passin stdin -nokeys -clcerts 2>/dev/null |
            openssl x509 2>/dev/null) ||
            signing_fail "the passphrase does not open $IGRA_SIGN_PKCS12 (IGRA_SIGN_PKCS12), or it holds no certificate"
    else
        [[ -r $IGRA_SIGN_CERT ]] || signing_fail "IGRA_SIGN_CERT names $IGRA_SIGN_CERT, which cannot be read"
        [[ -r $IGRA_SIGN_PKCS11_MODULE ]] || signing_fail "IGRA_SIGN_PKCS11_MODULE names $IGRA_SIGN_PKCS11_MODULE, which cannot be read"
        signing_certificate=$(openssl x509 -in "$IGRA_SIGN_CERT" 2>/dev/null ||
            openssl x509 -inform DER -in "$IGRA_SIGN_CERT" 2>/dev/null) ||
            signing_fail "$IGRA_SIGN_CERT (IGRA_SIGN_CERT) is not a certificate"
    fi
    signing_subject=$(openssl x509 -noout -subject -nameopt oneline <<<"$signing_certificate" | sed 's/^subject= *//')
    openssl x509 -noout -checkend 0 <<<"$signing_certificate" >/dev/null ||
        signing_fail "the certificate of $signing_subject expired on $(openssl x509 -noout -enddate <<<"$signing_certificate" | cut -d= -f2)"
    openssl x509 -noout -ext extendedKeyUsage <<<"$signing_certificate" 2>/dev/null | grep -q 'Code Signing' ||
        signing_fail "the certificate of $signing_subject is not for code signing (its extended key usage lacks codeSigning)"

    # The OpenPGP key: a whole fingerprint, a secret key in the keyring, able to sign, valid now.
    signing_openpgp_key=${IGRA_OPENPGP_KEY^^}
    signing_openpgp_key=${signing_openpgp_key// /}
    [[ $signing_openpgp_key =~ ^([0-9A-F]{40}|[0-9A-F]{64})$ ]] ||
        signing_fail "IGRA_OPENPGP_KEY must be a key's whole fingerprint (40 or 64 hexadecimal digits), not $IGRA_OPENPGP_KEY"
    local listing record
    listing=$(gpg --batch --with-colons --fixed-list-mode --list-secret-keys "$signing_openpgp_key" 2>/dev/null) ||
        signing_fail "the keyring ($(gpgconf --list-dirs homedir)) holds no secret OpenPGP key $signing_openpgp_key (IGRA_OPENPGP_KEY)"
    # The key record (sec or ssb) just before the fpr record that names the fingerprint.
    record=$(awk -F: -v fpr="$signing_openpgp_key" '$1 == "sec" || $1 == "ssb" { key = $0 }
        $1 == "fpr" && $10 == fpr { print key; exit }' <<<"$listing")
    [[ -n $record ]] || signing_fail "the keyring holds no secret OpenPGP key $signing_openpgp_key (IGRA_OPENPGP_KEY)"
    local validity expires capabilities
    IFS=: read -r _ validity _ _ _ signing_openpgp_created expires _ _ _ _ capabilities _ <<<"$record"
    [[ $validity != r ]] || signing_fail "the OpenPGP key $signing_openpgp_key is revoked"
    if [[ $validity == e ]] || [[ -n $expires && $expires -le $(date +%s) ]]; then
        signing_fail "the OpenPGP key $signing_openpgp_key expired on $(TZ=UTC date -d "@$expires" '+%-d %B %Y')"
    fi
    [[ $capabilities == *s* ]] || signing_fail "the OpenPGP key $signing_openpgp_key is not a signing key"

    # A trial signature with each key, so that a token's wrong PIN, or an OpenPGP key whose
    # passphrase the agent cannot give, stop the release now rather than after its builds.
    local trial
    trial=$(mktemp -d)
    printf 'Write-Output "Igra"\r\n' >"$trial/trial.ps1"
    if ! (signing_authenticode "$trial/trial.ps1" "$trial/signed.ps1" 0 2>"$trial/log"); then
        tail -n 5 "$trial/log" >&2
        rm -rf "$trial"
        signing_fail "a trial Authenticode signature failed: the passphrase or PIN does not open the key"
    fi
    if ! gpg --batch --yes -u "$signing_openpgp_key!" --detach-sign -o "$trial/trial.sig" \
        "$trial/trial.ps1" 2>"$trial/log"; then
        tail -n 5 "$trial/log" >&2
        rm -rf "$trial"
        signing_fail "a trial OpenPGP signature with $signing_openpgp_key failed (its passphrase must be in gpg's agent)"
    fi
    rm -rf "$trial"
    signing=true
}

# signing_describe: one line saying how the release is signed, or that it is not.
signing_describe() {
    if $signing; then
        echo "signed: the Windows files by $signing_subject (Authenticode), SHA256SUMS by the OpenPGP key $signing_openpgp_key"
    else
        echo "unsigned: no signing keys are set (packaging/signing.sh names the settings)"
    fi
}

# signing_authenticode IN OUT TIME: OUT is IN with an Authenticode signature (SHA-256, the
# publisher's description and home page) whose signing time is TIME (seconds since 1970).
signing_authenticode() {
    local in=$1 out=$2 time=$3 key=() timestamp=()
    if [[ -n ${IGRA_SIGN_PKCS12:-} ]]; then
        key=(-pkcs12 "$IGRA_SIGN_PKCS12")
    else
        key=(-pkcs11module "$IGRA_SIGN_PKCS11_MODULE" -certs "$IGRA_SIGN_CERT" -key "$IGRA_SIGN_PKCS11_KEY")
    fi
    # A timestamp server is asked over the network: at most two minutes.
    local limit=()
    [[ -z ${IGRA_SIGN_TIMESTAMP:-} ]] || timestamp=(-ts "$IGRA_SIGN_TIMESTAMP") limit=(timeout 120)
    rm -f "$out"
    local output
    output=$(printf '%s\n' "$signing_passphrase" | "${limit[@]}" osslsigncode sign "${key[@]}" -readpass - -h sha256 \
        -n Igra -i https://github.com/igra-game/igra -time "$time" "${timestamp[@]}" \
        -in "$in" -out "$out" 2>&1) || {
        # osslsigncode's own words, which name no passphrase.
        printf '%s\n' "$output" | tail -n 5 >&2
        signing_fail "osslsigncode could not sign $(basename "$in")"
    }
}

# signing_proof UNSIGNED SIGNED: the signature is all that was added: the exe without it is the
# unsigned exe byte for byte; for an installer, whose container the removal writes anew, what the
# signature covers is the unsigned installer's.
signing_proof() {
    local unsigned=$1 signed=$2 scratch
    scratch=$(mktemp -d)
    if [[ $signed == *.msi ]]; then
        osslsigncode extract-data -h sha256 -in "$unsigned" -out "$scratch/unsigned" >/dev/null 2>&1 &&
            osslsigncode extract-data -h sha256 -in "$signed" -out "$scratch/signed" >/dev/null 2>&1 &&
            cmp -s "$scratch/unsigned" "$scratch/signed" || {
            rm -rf "$scratch"
            signing_fail "what the signature of $(basename "$signed") covers is not the unsigned installer's"
        }
    else
        osslsigncode remove-signature -in "$signed" -out "$scratch/unsigned" >/dev/null 2>&1 &&
            cmp -s "$scratch/unsigned" "$unsigned" || {
            rm -rf "$scratch"
            signing_fail "$(basename "$signed") without its signature is not the unsigned program"
        }
    fi
    rm -rf "$scratch"
}

# signing_openpgp FILE TIME: FILE.asc, a detached armoured signature of FILE dated TIME, or the
# key's creation where that is later (a signature cannot predate its key).
signing_openpgp() {
    local file=$1 time=$2
    ((signing_openpgp_created <= time)) || time=$signing_openpgp_created
    rm -f "$file.asc"
    local output
    output=$(gpg --batch --quiet --yes -u "$signing_openpgp_key!" --faked-system-time "$time!" \
        --armor --detach-sign -o "$file.asc" "$file" 2>&1) || {
        printf '%s\n' "$output" | tail -n 5 >&2
        signing_fail "gpg could not sign $(basename "$file") with $signing_openpgp_key"
    }
}
