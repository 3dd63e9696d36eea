#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# setup --dir DIR --yes from the staging directory into a fresh HOME: the program it
# installs starts, its menu entries pass desktop-file-validate, a second run updates, and
# a malformed inst.dat installs nothing; a relative --dir lies in the current directory,
# the programs are stripped, and setup --uninstall takes away what it put there.
# Argument: the staging directory.
set -euo pipefail
staging=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME
mkdir -p "$HOME"
fail() { echo "FAIL: $*" >&2; exit 1; }

# A relative directory from the home directory; removed again, the home is as before.
before=$(find "$HOME" | sort)
(cd "$HOME" && "$staging/setup" --dir Relativ --yes) 2> "$work/err" || { cat "$work/err"; fail "setup --dir Relativ"; }
[ -x "$HOME/Relativ/lorivane" ] || fail "a relative --dir was not taken in the current directory"
for program in lorivane lorivane-cli lorivane-testbox pgp; do
  if readelf -S "$HOME/Relativ/$program" | grep -q '\.symtab\|\.debug_'; then
    fail "$program is installed unstripped"
  fi
done
(cd "$HOME" && "$staging/setup" --uninstall --dir Relativ) 2> "$work/err" || { cat "$work/err"; fail "setup --uninstall"; }
[ "$(find "$HOME" | sort)" = "$before" ] || fail "setup --uninstall left: $(find "$HOME" | sort)"

dir="$HOME/Programme/Lorivane mit Blank"
(cd "$staging" && ./setup --dir "$dir" --yes) 2> "$work/err" || { cat "$work/err"; fail "setup --yes"; }
grep -q "Installation erfolgreich!" "$work/err" || fail "no success message"
version=$("$dir/lorivane" --version)
[ "$version" = "lorivane 1.94 Beta" ] || fail "lorivane --version said: $version"
"$dir/lorivane-cli" --version > /dev/null || fail "lorivane-cli does not start"
[ -x "$dir/pgp" ] && [ -x "$dir/lv-lha" ] || fail "helper programs not installed executable"
[ "$(cat "$HOME/.config/lorivane.ini")" = "$dir/"$'\r' ] || fail "lorivane.ini"

apps="$HOME/.local/share/applications"
for entry in "$apps/lorivane.desktop" "$apps/lorivane-anleitung.desktop" \
             "$apps/lorivane-history.desktop" "$HOME/.local/share/desktop-directories/lorivane.directory"; do
  [ -f "$entry" ] || fail "missing $entry"
  out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate $entry: $out"
  if grep -q "error:" <<< "$out"; then fail "$entry: $out"; fi
  [ -z "$out" ] || echo "desktop-file-validate $(basename "$entry"): $out"
done
grep -qx "Exec=\"$dir/lorivane\"" "$apps/lorivane.desktop" || fail "Exec line"
[ -f "$HOME/.config/menus/applications-merged/lorivane.menu" ] || fail "menu file"

# Installed: the same command updates (it replaces only the update set and puts back
# what is missing), also when started from another directory (setup then takes the
# files beside itself).
echo "meins" > "$dir/notizen.txt"
echo "<svg/>" > "$dir/lorivane.svg"
rm "$apps/lorivane-history.desktop"
(cd "$HOME" && "$staging/setup" --dir "$dir" --yes) 2> "$work/err" || { cat "$work/err"; fail "update"; }
grep -q "Installation erfolgreich!" "$work/err" || fail "no success message for the update"
[ "$(cat "$dir/lorivane.svg")" = "<svg/>" ] || fail "update replaced a file outside the update set"
[ "$(cat "$dir/notizen.txt")" = "meins" ] || fail "update touched another file"
[ -f "$apps/lorivane-history.desktop" ] || fail "update did not put back a missing menu entry"

# A malformed list: nothing copied, a non-zero status, the reason on stderr.
cp -r "$staging" "$work/bad"
printf '1\nlorivane\nlorivane\n1\npgp\n../../pgp\n' > "$work/bad/inst.dat"
if (cd "$work/bad" && ./setup --dir "$HOME/anders" --yes) 2> "$work/err"; then
  fail "a malformed inst.dat was accepted"
fi
grep -q "inst.dat" "$work/err" || fail "no reason given: $(cat "$work/err")"
[ ! -e "$HOME/anders" ] || fail "something was written for a malformed inst.dat"
# The recorded installation removed: the user's file and the changed one stay, the
# changed one named.
"$staging/setup" --uninstall 2> "$work/err" || { cat "$work/err"; fail "setup --uninstall of the recorded installation"; }
grep -q "behalten: $dir/lorivane.svg" "$work/err" || fail "the changed file was not named: $(cat "$work/err")"
left=$(find "$HOME" -type f | sort)
[ "$left" = "$(printf '%s\n' "$dir/lorivane.svg" "$dir/notizen.txt")" ] || fail "left after --uninstall: $left"
echo "setup --yes: ok"
