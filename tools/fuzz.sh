#!/usr/bin/env bash
# Builds the libFuzzer targets with the 'fuzz' preset (clang) and runs the record-decoder fuzzer
# for a bounded time (PALLAMORE_FUZZ_SECONDS, default 60) on a temporary copy of the seed corpus,
# so that the repository stays unchanged. Exits non-zero when the fuzzer finds a crash; the
# crashing inputs are kept under build/fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${PALLAMORE_FUZZ_SECONDS:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

fuzzer=build/fuzz/tests/fuzz/fuzz_record_decoders
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r tests/fuzz/corpus "$work/corpus"
mkdir -p "$work/artifacts"

# The fuzzer's progress lines go to a log; its last lines are shown when it ends.
log=build/fuzz/fuzz.log
status=0
"$fuzzer" "$work/corpus" -max_total_time="$seconds" -artifact_prefix="$work/artifacts/" \
  -print_final_stats=1 >"$log" 2>&1 || status=$?
tail -n 40 "$log"

if ((status != 0)); then
  mkdir -p build/fuzz/crashes
  cp -r "$work/artifacts/." build/fuzz/crashes/ 2>/dev/null || true
  echo "fuzz: the record decoders failed (exit $status); inputs kept in build/fuzz/crashes/" >&2
  exit "$status"
fi
echo "fuzz: no crash in ${seconds} s"
