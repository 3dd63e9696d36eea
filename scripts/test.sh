#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole set-up and every test: packages, build, ctest. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build=${LORIVANE_BUILD_DIR:-build}
# The GUI tests render offscreen; nothing needs a display.
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
