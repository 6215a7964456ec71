#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the formatting check, the test
# suites (each starts its own private X server and session bus when it needs one) and a
# bounded run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-format.sh
scripts/build.sh
BUILD_DIR=${QOVA_BUILD_DIR:-build}
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 600 || status=$?
scripts/fuzz.sh || status=$?
exit $status
