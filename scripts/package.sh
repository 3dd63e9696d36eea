#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the committed tree, as from a clean clone, with
# dpkg-buildpackage into $LORIVANE_PACKAGE_DIR (default build/debian-package/), then runs
# lintian on it: an error or a warning fails. DEB_BUILD_OPTIONS passes through (CI gives
# nocheck: its tests ran before).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${LORIVANE_PACKAGE_DIR:-build/debian-package}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lorivane" "$out"
rm -f "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo
git archive HEAD | tar -x -C "$work/lorivane"

options=${DEB_BUILD_OPTIONS:-}
[[ " $options " == *" parallel="* ]] || options="$options parallel=$(nproc)"
echo "dpkg-buildpackage -us -uc -b (DEB_BUILD_OPTIONS=${options# }), log: $out/build.log"
if ! (cd "$work/lorivane" && DEB_BUILD_OPTIONS="${options# }" dpkg-buildpackage -us -uc -b) \
    > "$out/build.log" 2>&1; then
  tail -n 60 "$out/build.log"
  echo "package: dpkg-buildpackage failed" >&2
  exit 1
fi
cp "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out"/
ls -l "$out"/*.deb
lintian --pedantic -I -E --fail-on error,warning --tag-display-limit 0 "$out"/*.changes
echo "package: ok"
