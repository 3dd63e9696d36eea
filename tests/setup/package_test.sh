#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The .deb that CPack builds: lintian finds no error (its warnings are printed), and it
# holds every file that `cmake --install` installs; in a build without the build-tree
# fallback (a package build) no file of it names the source or build directory.
# Arguments: the build directory, the source directory, the fallback setting (ON/OFF).
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
fallback=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" > "$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/*.deb)
dpkg-deb -I "$deb" | sed -n '/Depends\|Recommends\|Suggests/p'

# lintian exits non-zero on errors; warnings and other tags are listed for the record.
lintian --tag-display-limit 0 "$deb" > "$work/lintian" 2>&1 || { cat "$work/lintian"; fail "lintian"; }
if grep -q '^E:' "$work/lintian"; then cat "$work/lintian"; fail "lintian errors"; fi
sed 's/^/lintian: /' "$work/lintian"

cmake --install "$build" --prefix "$work/root/usr" > /dev/null
(cd "$work/root" && find . -type f -o -type l | sort) > "$work/installed"
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort > "$work/packaged"
missing=$(comm -23 "$work/installed" "$work/packaged")
[ -z "$missing" ] || fail "not in the package: $missing"
[ -s "$work/installed" ] || fail "cmake --install installed nothing"
for f in ./usr/bin/lorivane ./usr/bin/lorivane-cli ./usr/libexec/lorivane/pgp \
         ./usr/share/doc/lorivane/lorivane-anleitung.html ./usr/share/man/man1/lorivane.1.gz; do
  grep -qx "$f" "$work/installed" || fail "cmake --install lacks $f"
done
if grep -q 'fake\|fuzz\|bench\|_test$' "$work/installed"; then fail "a test tool is installed"; fi
# Every picture the manual shows is installed beside it.
doc="$work/root/usr/share/doc/lorivane"
for picture in $(grep -o '<img src="[^"]*"' "$doc/lorivane-anleitung.html" | sed 's/<img src="//; s/"$//'); do
  [ -f "$doc/$picture" ] || fail "the manual shows $picture, which is not installed"
done
desktop-file-validate "$work/root/usr/share/applications/lorivane.desktop"
if [ "$fallback" = OFF ]; then
  dpkg-deb -x "$deb" "$work/unpacked"
  "$source_dir/packaging/check-no-build-paths.sh" "$work/unpacked" "$build" "$source_dir" \
    || fail "the package names the build tree"
fi
# An installed program finds its documents and helpers from its own place, not the build tree.
"$work/root/usr/bin/lorivane" --version > /dev/null || fail "installed lorivane does not start"
echo "package: ok ($(wc -l < "$work/installed") files)"
