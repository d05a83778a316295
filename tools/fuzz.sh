#!/usr/bin/env bash
# Builds the libFuzzer targets with the 'fuzz' preset (clang) and runs every one of them within one
# bounded budget (PALLAMORE_FUZZ_SECONDS of fuzzing in total, default 180, shared out evenly),
# up to four at once (PALLAMORE_FUZZ_JOBS to choose), each on a temporary copy of its seed corpus
# tests/fuzz/corpus/<name without fuzz_>/ so that the repository stays unchanged. Each target
# logs to build/fuzz/<target>.log; once all have ended their last lines and results are printed in
# target order. Exits non-zero when a fuzzer finds a crash; the crashing inputs are kept under
# build/fuzz/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
total=${PALLAMORE_FUZZ_SECONDS:-180}
# Four at once by default: a sanitized fuzzer may grow to its 2 GB limit.
processors=$(nproc)
parallel=${PALLAMORE_FUZZ_JOBS:-$((processors < 4 ? processors : 4))}
((parallel >= 1)) || parallel=1

# shellcheck source=tools/build_env.sh
source tools/build_env.sh
configure fuzz
cmake --build --preset fuzz -j "$(nproc)"

mapfile -t fuzzers < <(find build/fuzz -type f -name 'fuzz_*' -perm -u+x | sort)
if ((${#fuzzers[@]} == 0)); then
  echo "fuzz: no fuzz target was built" >&2
  exit 1
fi
seconds=$((total / ${#fuzzers[@]}))
((seconds >= 5)) || seconds=5

work=$(mktemp -d)
# The corpus copies go once every fuzzer has ended (they all end within their time).
trap 'wait; rm -rf "$work"' EXIT

# One target's run: its exit status goes to $work/<target>/status, its output to its log.
fuzz_one() {
  local fuzzer=$1
  local name
  name=$(basename "$fuzzer")
  local corpus="$work/$name/corpus"
  mkdir -p "$corpus" "$work/$name/artifacts"
  local seeds="tests/fuzz/corpus/${name#fuzz_}"
  if [[ -d $seeds ]]; then cp -r "$seeds/." "$corpus/"; fi
  local status=0
  "$fuzzer" "$corpus" -max_total_time="$seconds" -artifact_prefix="$work/$name/artifacts/" \
    -print_final_stats=1 >"build/fuzz/$name.log" 2>&1 || status=$?
  echo "$status" >"$work/$name/status"
}

echo "== ${#fuzzers[@]} fuzz targets, ${seconds} s each, up to $parallel at once"
running=0
for fuzzer in "${fuzzers[@]}"; do
  if ((running >= parallel)); then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$fuzzer" &
  running=$((running + 1))
done
wait

failed=0
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  status=$(cat "$work/$name/status" 2>/dev/null || echo "unknown")
  echo "== $name (${seconds} s)"
  tail -n 12 "build/fuzz/$name.log" 2>/dev/null || true
  if [[ $status != 0 ]]; then
    mkdir -p "build/fuzz/crashes/$name"
    cp -r "$work/$name/artifacts/." "build/fuzz/crashes/$name/" 2>/dev/null || true
    echo "fuzz: $name failed (exit $status); inputs kept in build/fuzz/crashes/$name/" >&2
    failed=1
  else
    echo "fuzz: $name, no crash in ${seconds} s"
  fi
done
exit "$failed"
