#!/usr/bin/env bash
# Builds the libFuzzer targets with the 'fuzz' preset (clang) and runs every one of them within one
# bounded budget (PALLAMORE_FUZZ_SECONDS in total, default 180, shared out evenly), each on a
# temporary copy of its seed corpus tests/fuzz/corpus/<name without fuzz_>/ so that the repository
# stays unchanged. Exits non-zero when a fuzzer finds a crash; the crashing inputs are kept under
# build/fuzz/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
total=${PALLAMORE_FUZZ_SECONDS:-180}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

mapfile -t fuzzers < <(find build/fuzz -type f -name 'fuzz_*' -perm -u+x | sort)
if ((${#fuzzers[@]} == 0)); then
  echo "fuzz: no fuzz target was built" >&2
  exit 1
fi
seconds=$((total / ${#fuzzers[@]}))
((seconds >= 5)) || seconds=5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  corpus="$work/$name/corpus"
  mkdir -p "$corpus" "$work/$name/artifacts"
  seeds="tests/fuzz/corpus/${name#fuzz_}"
  if [[ -d $seeds ]]; then cp -r "$seeds/." "$corpus/"; fi

  # The fuzzer's progress lines go to a log; its last lines are shown when it ends.
  log="build/fuzz/$name.log"
  status=0
  echo "== $name (${seconds} s)"
  "$fuzzer" "$corpus" -max_total_time="$seconds" -artifact_prefix="$work/$name/artifacts/" \
    -print_final_stats=1 >"$log" 2>&1 || status=$?
  tail -n 12 "$log"
  if ((status != 0)); then
    mkdir -p "build/fuzz/crashes/$name"
    cp -r "$work/$name/artifacts/." "build/fuzz/crashes/$name/" 2>/dev/null || true
    echo "fuzz: $name failed (exit $status); inputs kept in build/fuzz/crashes/$name/" >&2
    failed=1
  else
    echo "fuzz: $name, no crash in ${seconds} s"
  fi
done
exit "$failed"
