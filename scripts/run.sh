#!/usr/bin/env bash
# Installs what is missing, builds, and starts the engine from its bundle.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
BUILD_DIR=${QOVA_BUILD_DIR:-build}
ENGINE="$BUILD_DIR/Qova.app/Contents/MacOS/Qova"
if [ -x "$ENGINE" ]; then
  exec "$ENGINE"
fi
echo "Qova is built in $BUILD_DIR/Qova.app; the engine program is not part of this build yet."
