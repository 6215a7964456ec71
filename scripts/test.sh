#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the formatting check, the test
# suites (each starts its own private X server and session bus when it needs one) and a
# bounded run of each fuzz target. At the end it prints how long each phase took.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QOVA_BUILD_DIR:-build}

phases=()
phase_start=$SECONDS
total_start=$SECONDS
phase_done() {
  phases+=("$(printf '%-14s %4ds  (%dm%02ds)' "$1" $((SECONDS - phase_start)) $(((SECONDS - phase_start) / 60)) $(((SECONDS - phase_start) % 60)))")
  phase_start=$SECONDS
}
print_phases() {
  echo "== time taken"
  for line in "${phases[@]}"; do
    echo "  $line"
  done
  printf '  %-14s %4ds  (%dm%02ds)\n' "total" $((SECONDS - total_start)) $(((SECONDS - total_start) / 60)) $(((SECONDS - total_start) % 60))
}
trap print_phases EXIT

scripts/setup.sh
phase_done setup
scripts/check-format.sh
phase_done "format check"
scripts/build.sh
phase_done build
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 600 || status=$?
phase_done tests
scripts/fuzz.sh || status=$?
phase_done fuzzing
exit $status
