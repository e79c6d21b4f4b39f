#!/usr/bin/env bash
# Builds the fuzz preset and runs each fuzz target for a fixed number of inputs,
# starting from the seed corpus. Non-zero when a target finds a crash.
#   fuzz/run.sh [RUNS]      (default 200000)
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-200000}"
cmake --preset fuzz
cmake --build --preset fuzz --target reply_fuzz

work=build/fuzz/fuzz-work
for target in reply_fuzz; do
  # New inputs go to a scratch corpus; the committed seeds are only read.
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  echo "fuzz: $target, $runs runs"
  build/fuzz/bin/$target -runs="$runs" -max_len=1024 -print_final_stats=1 \
    -artifact_prefix="$work/$target/artifacts/" \
    "$work/$target/corpus" "fuzz/corpus"
done
