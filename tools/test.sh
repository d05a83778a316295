#!/usr/bin/env bash
# Sets up, builds and runs every test: the sanitized suite, the threaded tests under
# ThreadSanitizer, one short run of every benchmark (reported, not asserted), and a bounded fuzz
# run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)
# A build tree configured from here compiles through ccache when it is installed (the four trees
# compile the same sources, and a rerun compiles only what changed).
if [[ -d /usr/lib/ccache ]]; then
  export PATH="/usr/lib/ccache:$PATH"
  # Sources are built on precompiled headers: ccache caches them only with this sloppiness.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
  # Paths below the checkout are hashed relative to it, so a fresh clone elsewhere (as CI makes)
  # still finds what an earlier clone compiled.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi
# Each section says how long the one before it took, so a slow CI run shows where time went.
section() {
  echo "== ($SECONDS s so far) $1"
}

section "tests (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"
section "tests: running"
# As many tests at once as there are processors (the presets' fixed count is for a shared machine).
ctest --preset test -j "$jobs"

section "threaded tests (ThreadSanitizer)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
section "threaded tests: running"
ctest --preset tsan --no-tests=ignore -j "$jobs"

section "benchmarks (Release; each run once, reported, not asserted)"
cmake --preset bench >/dev/null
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
