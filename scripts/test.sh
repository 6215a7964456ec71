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

# Processor seconds, user and system, of every process this shell has waited for so far (compiler
# and linker runs included), whatever else the machine runs. `times` has to run in this shell
# itself: a subshell would only count its own children.
cpu_file=$(mktemp)
children_cpu() {
  awk 'NR == 2 {
    for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s[i] = t[1] * 60 + t[2] }
    printf "%.1f %.1f\n", s[1], s[2] }' "$cpu_file"
}

scripts/setup.sh
phase_done setup
scripts/check-format.sh
phase_done "format check"
times >"$cpu_file"
read -r user_before sys_before < <(children_cpu)
scripts/build.sh
times >"$cpu_file"
read -r user_after sys_after < <(children_cpu)
rm -f "$cpu_file"
phase_done build
phases+=("$(awk -v u="$user_after" -v s="$sys_after" -v u0="$user_before" -v s0="$sys_before" 'BEGIN {
  printf "%-14s %4.0fs  (user %.0fs, system %.0fs)", "build CPU", u - u0 + s - s0, u - u0, s - s0 }')")
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 600 || status=$?
phase_done tests
scripts/fuzz.sh || status=$?
phase_done fuzzing
exit $status
