#!/usr/bin/env bash
# Sets up, builds and runs every test: the sanitized suite, the threaded tests under
# ThreadSanitizer, one run of the world frame benchmark, and a bounded fuzz run of the record
# decoders.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)

echo "== tests (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"
ctest --preset test

echo "== threaded tests (ThreadSanitizer)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan --no-tests=ignore

echo "== world frame benchmark (Release; reported, not asserted)"
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs" --target bench_world
build/bench/bench/world/bench_world --benchmark_min_time=0.5

echo "== launch-to-game benchmark (Release; reported, not asserted; target 1.0 s on one core)"
cmake --build --preset bench -j "$jobs" --target bench_startup
taskset -c 0 build/bench/bench/startup/bench_startup

if [[ -x tools/fuzz.sh ]]; then
  echo "== fuzzing"
  bash tools/fuzz.sh
fi
