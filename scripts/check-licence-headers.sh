#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lists the source files that lack the licence line and exits 1 when there is one.
# With --add it puts the line in place instead: the first line of a C++ file, or after
# the "#!" line of a script. Argument (optional): the source tree, default this one.
set -euo pipefail
add=false
if [ "${1:-}" = --add ]; then
  add=true
  shift
fi
cd "${1:-$(dirname "$0")/..}"
spdx="SPDX-License-Identifier: GPL-3.0-or-later"

# The files the project writes: C++ sources, CMake files and scripts; not test data.
files() {
  find src tests bench tools fuzz -path tests/fixtures -prune -o -type f \
       \( -name '*.cpp' -o -name '*.h' \) -print
  find . \( -path ./tests/fixtures -o -path './build*' -o -path './obj-*' -o -path ./debian \
            -o -path ./.git \) -prune -o -type f \
       \( -name CMakeLists.txt -o -name '*.cmake' -o -name '*.sh' \) -print | sed 's|^\./||'
  printf '%s\n' .ci/run debian/rules tools/packers/lv-lha
}

# The line a file should carry, and the line number it belongs on.
wanted() {
  case "$1" in
    *.cpp | *.h) echo "1 // $spdx" ;;
    *) if head -n 1 "$1" | grep -q '^#!'; then echo "2 # $spdx"; else echo "1 # $spdx"; fi ;;
  esac
}

missing=0
while IFS= read -r f; do
  [ -f "$f" ] || continue
  read -r line text <<< "$(wanted "$f")"
  [ "$(sed -n "${line}p" "$f")" = "$text" ] && continue
  if $add; then
    { head -n $((line - 1)) "$f"; echo "$text"; tail -n +"$line" "$f"; } > "$f.spdx"
    chmod --reference="$f" "$f.spdx"
    mv "$f.spdx" "$f"
  else
    echo "no licence line: $f"
    missing=1
  fi
done < <(files | sort -u)
exit $missing
