#!/usr/bin/env bash
# Configures and builds Qova into ./build (or $QOVA_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QOVA_BUILD_DIR:-build}
# QOVA_SANITIZE=address,undefined builds everything under those sanitizers (use a build folder
# of its own: QOVA_BUILD_DIR=build-asan).
# QOVA_SANITIZE=thread the same with GCC's thread sanitizer (QOVA_BUILD_DIR=build-tsan).
sanitize=()
if [[ -n "${QOVA_SANITIZE:-}" ]]; then
  sanitize=(-DQOVA_SANITIZE="$QOVA_SANITIZE")
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} "${sanitize[@]}" "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
