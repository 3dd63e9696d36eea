#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build and the tests need (only the missing ones).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libsodium-dev qt6-translations-l10n
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  lrzsz zip unzip lhasa jlha-utils arj gnupg
  inetutils-telnetd busybox-static socat
  libcapi20-3 libcapi20-dev
  xvfb xauth xdg-utils
  dpkg-dev debhelper lintian desktop-file-utils poppler-utils
  nlohmann-json3-dev python3 neomutt time
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
