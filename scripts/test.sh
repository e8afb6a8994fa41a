#!/usr/bin/env bash
# Sets up what is missing, then builds every target and runs every test in
# each preset: debug, release (-O3, where GCC warns differently) and under
# the address and undefined-behaviour sanitizers; then runs each fuzz target
# for a short fixed time (scripts/fuzz.sh runs longer). Most of its CPU time
# is compiling; the tests' own code is built with little optimisation in the
# release and sanitizer presets for that reason (tests/CMakeLists.txt), and
# the sanitizer and fuzz presets build at -O1 with line tables only
# (CMakePresets.json), as the sanitizers' own guides advise.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
jobs="$(nproc)"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"

failed=()
for preset in debug release asan fuzz; do
  echo "=== $preset: build"
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j"$jobs"; }; then
    failed+=("$preset build")
    continue
  fi
  echo "=== $preset: tests"
  if ! ctest --preset "$preset" -j"$jobs"; then
    failed+=("$preset tests")
  fi
done

if ((${#failed[@]} > 0)); then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "all tests passed (debug, release, asan and fuzz)"
