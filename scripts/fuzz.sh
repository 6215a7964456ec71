#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on its seed corpus,
# as many at once as there are cores (each target keeps a core of its own for its whole time).
# Where the test build is there (scripts/build.sh) and has no sanitizers, the targets link its
# layers instead of building them a second time. A sanitizer build's layers carry GCC's runtime,
# which cannot share a program with clang's: the layers are then built here with clang.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QOVA_BUILD_DIR:-build}
FUZZ_DIR=${QOVA_FUZZ_BUILD_DIR:-$BUILD_DIR-fuzz}
SECONDS_EACH=${QOVA_FUZZ_SECONDS:-30}
targets=$(ls tests/fuzz/*_fuzz.cpp 2>/dev/null || true)
[ -n "$targets" ] || { echo "fuzz: no targets"; exit 0; }
libraries_from=
if [ -f "$BUILD_DIR/Qova.app/Contents/Frameworks/libQVAction.so" ]; then
  if grep -q '^QOVA_SANITIZE:STRING=.' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null; then
    echo "fuzz: $BUILD_DIR is a sanitizer build; the layers the targets link are built with clang in $FUZZ_DIR"
  else
    libraries_from=$(cd "$BUILD_DIR" && pwd)
  fi
fi
cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQOVA_BUILD_TESTS=OFF -DQOVA_BUILD_FUZZERS=ON -DQOVA_PRECOMPILE_HEADERS=OFF \
  -DQOVA_FUZZ_LIBRARIES_FROM="$libraries_from" >/dev/null
names=$(for src in $targets; do basename "$src" .cpp; done)
# Only the fuzz targets and what they link: the rest of the project is built by the test build.
cmake --build "$FUZZ_DIR" -j"$(nproc)" --target $names

run_one() {
  local name=$1 work corpus_seed status=0
  corpus_seed="tests/fuzz/corpus/${name%_fuzz}"
  work=$(mktemp -d)
  [ -d "$corpus_seed" ] && cp -r "$corpus_seed"/. "$work"/
  # Report descriptors run up to the kernel's 4096 bytes, after a two-byte length, and reports follow.
  local max_len=()
  [ "$name" = hid_fuzz ] && max_len=(-max_len=8192)
  "$FUZZ_DIR/tests/fuzz/$name" "${max_len[@]}" -max_total_time="$SECONDS_EACH" -print_final_stats=0 \
    -artifact_prefix="$FUZZ_DIR/$name-" "$work" >"$FUZZ_DIR/$name.log" 2>&1 || status=$?
  rm -rf "$work"
  echo "$status" >"$FUZZ_DIR/$name.status"
}

cores=$(nproc)
running=0
for name in $names; do
  echo "fuzz: $name for ${SECONDS_EACH}s"
  rm -f "$FUZZ_DIR/$name.status"
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$cores" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=0
for name in $names; do
  if [ "$(cat "$FUZZ_DIR/$name.status" 2>/dev/null || echo 1)" != 0 ]; then
    tail -40 "$FUZZ_DIR/$name.log"
    echo "fuzz: $name FAILED"
    failed=1
  else
    echo "fuzz: $name: $(tail -1 "$FUZZ_DIR/$name.log")"
  fi
done
exit $failed
