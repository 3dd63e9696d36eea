#!/usr/bin/env bash
# A net call to the simulated box, for a first look: sets up a demo data directory
# (default /tmp/lorivane-demo, or the first argument) whose box 0 calls a lorivane-testbox
# on loopback, writes one message, calls, and shows what arrived. Afterwards
# `lorivane --data DIR` opens the same store. With --capi first, the call goes over ISDN
# through the CAPI stand-in, which connects the box's number to the test box.
set -euo pipefail
cd "$(dirname "$0")/.."
capi=""
if [ "${1:-}" = "--capi" ]; then
  capi=1
  shift
fi
scripts/install-deps.sh
scripts/build.sh >/dev/null
build=${LORIVANE_BUILD_DIR:-build}
cli="$build/src/cli/lorivane-cli"
data=${1:-/tmp/lorivane-demo}
spool="$data.spool"
mkdir -p "$data" "$spool/PUNKT/out"

# What the box holds for the point: one zipped buffer with a greeting.
body=$'Willkommen an der Testbox!\r\nDieser Puffer kam eben per ZModem.\r\n'
buffer=$(mktemp -d)
printf 'EMP: /DEMO/TESTBOX\r\nABS: sysop@testbox.de (Sysop)\r\nBET: Willkommen\r\nMID: %s@testbox.de\r\nEDA: 20261222120000S+1\r\nROT: testbox\r\nLEN: %d\r\n\r\n%s' \
  "$(date +%s)" "${#body}" "$body" > "$buffer/PUFFER"
(cd "$buffer" && zip -q -j "$spool/PUNKT/out/PUFFER.ZIP" PUFFER)
rm -r "$buffer"

"$build/tools/testbox/lorivane-testbox" --port 0 --spool "$spool" --once > "$spool/port" &
box=$!
trap 'kill $box 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q '^PORT' "$spool/port" 2>/dev/null && break; sleep 0.1; done
port=$(awk '/^PORT/ {print $2}' "$spool/port")

line=(--comport --number "127.0.0.1:$port")
if [ -n "$capi" ]; then
  export LORIVANE_CAPI_LIB="$build/tools/fakecapi/libfakecapi.so"
  export LORIVANE_FAKECAPI_ROUTE="0301234=127.0.0.1:$port"
  line=(--capi --number "030-1234")
fi
# The test box's default password, handed over on standard input.
echo geheim | "$cli" --data "$data" --box 0 box --name TESTBOX --domain .de --point PUNKT \
  --user "Demo Point" "${line[@]}" --password-stdin
printf 'Hallo Box, ein Gruß vom Point.\n' > "$data/demo-text.txt"
"$cli" --data "$data" compose --to /DEMO/TESTBOX --subject "Gruß vom Point" \
  --text "$data/demo-text.txt"
"$cli" --data "$data" call TESTBOX
wait $box || true
echo "--- Bretter nach dem Anruf:"
"$cli" --data "$data" boards
echo "--- bei der Box angekommen: $(ls "$spool/PUNKT/in")"
