#!/usr/bin/env bash
# Installs what is missing, builds, starts the engine from its bundle and opens the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
BUILD_DIR=${QOVA_BUILD_DIR:-build}
ENGINE="$BUILD_DIR/Qova.app/Contents/MacOS/Qova"
EDITOR="$BUILD_DIR/Qova.app/Contents/MacOS/Qova Editor.app/Contents/MacOS/Qova Editor"
if [ -x "$ENGINE" ]; then
  # A running engine is left as it is; otherwise one is started for this session.
  if ! dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.qova.Qova 2>/dev/null | grep -q "boolean true"; then
    "$ENGINE" &
  fi
  if [ -x "$EDITOR" ]; then
    exec "$EDITOR"
  fi
  wait
fi
echo "Qova is built in $BUILD_DIR/Qova.app; the engine program is not part of this build yet."
