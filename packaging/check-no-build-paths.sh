#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a file below ROOT (an unpacked package) holds one of the given paths, e.g.
# the source or build directory it was made in: an installed program must not depend on
# the tree it was built from. Usage: check-no-build-paths.sh ROOT PATH...
set -euo pipefail
root=$1
shift
[ -d "$root" ] || { echo "check-no-build-paths: no directory $root" >&2; exit 2; }
status=0
for path in "$@"; do
  path=${path%/}
  [ -n "$path" ] || continue
  if hits=$(grep -rlF -- "$path" "$root"); then
    echo "check-no-build-paths: $path is named in:" >&2
    sed 's/^/  /' <<< "$hits" >&2
    status=1
  fi
done
exit $status
