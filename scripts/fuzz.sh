#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_DIR=${QOVA_FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_EACH=${QOVA_FUZZ_SECONDS:-30}
targets=$(ls tests/fuzz/*_fuzz.cpp 2>/dev/null || true)
[ -n "$targets" ] || { echo "fuzz: no targets"; exit 0; }
cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQOVA_BUILD_TESTS=OFF -DQOVA_BUILD_FUZZERS=ON >/dev/null
names=$(for src in $targets; do basename "$src" .cpp; done)
# Only the fuzz targets and what they link: the rest of the project is built by the test build.
cmake --build "$FUZZ_DIR" -j"$(nproc)" --target $names
for src in $targets; do
  name=$(basename "$src" .cpp)
  corpus_seed="tests/fuzz/corpus/${name%_fuzz}"
  work=$(mktemp -d)
  [ -d "$corpus_seed" ] && cp -r "$corpus_seed"/. "$work"/
  # Report descriptors run up to the kernel's 4096 bytes, after a two-byte length, and reports follow.
  max_len=()
  [ "$name" = hid_fuzz ] && max_len=(-max_len=8192)
  echo "fuzz: $name for ${SECONDS_EACH}s"
  if ! "$FUZZ_DIR/tests/fuzz/$name" "${max_len[@]}" -max_total_time="$SECONDS_EACH" -print_final_stats=0 \
        -artifact_prefix="$FUZZ_DIR/$name-" "$work" >"$FUZZ_DIR/$name.log" 2>&1; then
    tail -40 "$FUZZ_DIR/$name.log"
    echo "fuzz: $name FAILED"
    rm -rf "$work"
    exit 1
  fi
  tail -1 "$FUZZ_DIR/$name.log"
  rm -rf "$work"
done
