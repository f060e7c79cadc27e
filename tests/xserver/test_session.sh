#!/usr/bin/env bash
# The window-manager probe of session.sh reads the whole client list: with a long list whose
# first line is the probe (grep -q is done before wmctrl has written the rest), the probe is
# found every time, and a list without it is never taken for one with it. wmctrl is played by
# a script on PATH that writes such lists.
# Usage: test_session.sh
set -euo pipefail
here=$(dirname "$0")
# shellcheck source=session.sh
source "$here/session.sh"
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
cat >"$fake/wmctrl" <<'FAKE'
#!/usr/bin/env bash
[[ -n ${PROBE:-} ]] && echo "0x00a00003  0 igra-wm-probe.Xmessage  host probe"
seq -f '0x00b%g  0 other.Other  host window' 5000
FAKE
chmod +x "$fake/wmctrl"
export PATH=$fake:$PATH

found=0 absent=0
for ((run = 0; run < 20; run++)); do
    PROBE=1 probe_managed && found=$((found + 1))
    PROBE='' probe_managed || absent=$((absent + 1))
done
check "the probe first in a long client list is found (20 of 20: $found)" test "$found" -eq 20
check "a client list without the probe is never taken for one with it (20 of 20: $absent)" test "$absent" -eq 20
echo "$passes passed, $failures failed"
((failures == 0))
