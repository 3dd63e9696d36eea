#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole set-up, then starts lorivane on its default data directory
# (arguments are passed on, e.g. --data DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build=${LORIVANE_BUILD_DIR:-build}
exec "$build/src/platform/qt/lorivane" "$@"
