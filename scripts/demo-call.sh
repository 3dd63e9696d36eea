#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A net call to the simulated box, for a first look: sets up a demo data directory
# (default lorivane-demo-call under $XDG_RUNTIME_DIR, else /tmp/lorivane-demo-call-<uid>;
# or the first argument: a new or empty directory, or one this script made) whose box 0
# calls a lorivane-testbox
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
echo "--- Baue Lorivane (beim ersten Mal einige Minuten) ..."
scripts/build.sh
build=${LORIVANE_BUILD_DIR:-build}
cli="$build/src/cli/lorivane-cli"
# The demo's directories are this user's alone: in the shared /tmp another user could
# have made them first.
private_dir() {
  mkdir -m 0700 "$1" 2>/dev/null || true
  if [ -L "$1" ] || [ ! -d "$1" ] || [ "$(stat -c %u:%a "$1")" != "$(id -u):700" ]; then
    echo "demo-call.sh: $1 ist kein Verzeichnis nur für Sie (eigenes, Modus 0700, kein Link);" \
      "bitte entfernen" >&2
    exit 1
  fi
}
mark=demo-verzeichnis.txt
if [ -n "${1:-}" ]; then
  data=$1
  mkdir -p "$data"
else
  data=${XDG_RUNTIME_DIR:+$XDG_RUNTIME_DIR/lorivane-demo-call}
  data=${data:-/tmp/lorivane-demo-call-$(id -u)}
  private_dir "$data"
fi
# Box 0 is rewritten: never in a store the demo did not make.
if [ ! -f "$data/$mark" ]; then
  if compgen -G "$data/glori.dat" >/dev/null || compgen -G "$data/lori[0-9].dat" >/dev/null ||
    compgen -G "$data/lorb[0-9].dat" >/dev/null; then
    echo "demo-call.sh: in $data liegt ein Datenverzeichnis, das nicht die Demo angelegt hat" >&2
    exit 1
  fi
  echo "Dieses Datenverzeichnis hat die Demo von Lorivane angelegt; sie darf es ändern." \
    > "$data/$mark"
fi
spool="$data.spool"
private_dir "$spool"
mkdir -p "$spool/PUNKT/out"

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
  --user demo "${line[@]}" --password-stdin
printf 'Hallo Box, ein Gruß vom Point.\n' > "$data/demo-text.txt"
"$cli" --data "$data" compose --to /DEMO/TESTBOX --subject "Gruß vom Point" \
  --text "$data/demo-text.txt"
"$cli" --data "$data" call TESTBOX
wait $box || true
echo "--- Bretter nach dem Anruf:"
"$cli" --data "$data" boards
echo "--- bei der Box angekommen: $(ls "$spool/PUNKT/in")"
