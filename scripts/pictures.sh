#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the pictures of the README and the manual again, from the program itself:
# lorivane-cli demo fills a data directory, the program opens it in its window on Qt's
# offscreen platform (no display needed), and each picture is saved into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what takes the pictures: the rest of the build installs them.
scripts/build.sh qt_test lorivane-cli
build=${LORIVANE_BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
export LORIVANE_PICTURES="$PWD/docs"
"$build/tests/qt/qt_test" --gtest_filter='ManualPictures.*'
# The program keeps what it writes private; the pictures are for everyone.
chmod 0644 docs/*.png
git status --short docs/ 2>/dev/null || true
