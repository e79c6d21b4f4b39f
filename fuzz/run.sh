#!/usr/bin/env bash
# Builds the fuzz preset and runs each fuzz target briefly from its seed corpus:
# SECONDS each or 200000 inputs, whichever comes first. Non-zero when a target
# finds a crash or breaks one of its checks.
#   fuzz/run.sh [SECONDS]      (default 12)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-12}"
mapfile -t targets < <(grep -v '^#' fuzz/targets | awk 'NF { print $1 " " $2 }')

cmake --preset fuzz
cmake --build --preset fuzz --target $(printf '%s\n' "${targets[@]}" | cut -d' ' -f1)

work=build/fuzz/fuzz-work
for entry in "${targets[@]}"; do
  read -r target max_len <<<"$entry"
  # New inputs go to a scratch corpus; the committed seeds are only read.
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  echo "fuzz: $target, ${seconds} s or 200000 runs"
  build/fuzz/bin/$target -runs=200000 -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$work/$target/artifacts/" \
    "$work/$target/corpus" "fuzz/corpus/$target"
done
