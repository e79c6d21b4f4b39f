#!/usr/bin/env bash
# Builds the fuzz preset and runs each fuzz target briefly from its seed corpus:
# the number of inputs fuzz/targets gives it, or else SECONDS. Non-zero when a
# target finds a crash or breaks one of its checks.
#   fuzz/run.sh [SECONDS]      (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-15}"
mapfile -t targets < <(grep -v '^#' fuzz/targets | awk 'NF')

cmake --preset fuzz
cmake --build --preset fuzz --target $(printf '%s\n' "${targets[@]}" | cut -d' ' -f1)

work=build/fuzz/fuzz-work
for entry in "${targets[@]}"; do
  read -r target max_len runs <<<"$entry"
  if [ "$runs" = - ]; then
    limit=(-max_total_time="$seconds")
    echo "fuzz: $target, $seconds s"
  else
    limit=(-runs="$runs")
    echo "fuzz: $target, $runs runs"
  fi
  # New inputs go to a scratch corpus; the committed seeds are only read.
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  build/fuzz/bin/$target "${limit[@]}" -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$work/$target/artifacts/" \
    "$work/$target/corpus" "fuzz/corpus/$target"
done
