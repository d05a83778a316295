#!/usr/bin/env bash
# Sets up, builds and runs every test: the sanitized suite, the threaded tests under
# ThreadSanitizer, one short run of every benchmark (reported, not asserted), and a bounded fuzz
# run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)
# shellcheck source=tools/build_env.sh
source tools/build_env.sh
# Each section says how long the one before it took, so a slow CI run shows where time went.
section() {
  echo "== ($SECONDS s so far) $1"
}

section "tests (AddressSanitizer, UndefinedBehaviorSanitizer)"
configure test
cmake --build --preset test -j "$jobs"
section "tests: running"
# As many tests at once as there are processors (the presets' fixed count is for a shared machine).
ctest --preset test -j "$jobs"

section "threaded tests (ThreadSanitizer)"
configure tsan
cmake --build --preset tsan -j "$jobs"
section "threaded tests: running"
ctest --preset tsan --no-tests=ignore -j "$jobs"

section "benchmarks (Release; each run once, reported, not asserted)"
configure bench
cmake --build --preset bench -j "$jobs"
section "benchmarks: running"
# Every benchmark program is a Google Benchmark binary named bench_<name> under build/bench/bench/.
# PALLAMORE_BENCH_QUICK asks the long-running ones (servers under load) for their short form.
mapfile -t benches < <(find build/bench/bench -type f -name 'bench_*' -perm -u+x | sort)
for bench in "${benches[@]}"; do
  echo "-- $(basename "$bench")"
  SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy PALLAMORE_BENCH_QUICK=1 "$bench" --benchmark_min_time=0.2
done

if [[ -x tools/fuzz.sh ]]; then
  section "fuzzing"
  bash tools/fuzz.sh
fi
section "done"
