#!/usr/bin/env bash
# Builds the fuzz preset and runs each fuzz target briefly from its seed corpus:
# the number of inputs fuzz/targets gives it, or else SECONDS. Non-zero when a
# target finds a crash or breaks one of its checks. Targets run FUZZ_JOBS at a
# time (default: one per processor), each as long as it would alone; their
# output is printed one target after another.
#   fuzz/run.sh [SECONDS]      (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-15}"
jobs="${FUZZ_JOBS:-$(nproc)}"
mapfile -t targets < <(grep -v '^#' fuzz/targets | awk 'NF')

cmake --preset fuzz
cmake --build --preset fuzz --target $(printf '%s\n' "${targets[@]}" | cut -d' ' -f1)

work=build/fuzz/fuzz-work
run_one() {
  local target=$1 max_len=$2 runs=$3
  local limit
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
}

pids=()
names=()
for entry in "${targets[@]}"; do
  read -r target max_len runs <<<"$entry"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  mkdir -p "$work/$target"
  run_one "$target" "$max_len" "$runs" >"$work/$target/run.log" 2>&1 &
  pids+=($!)
  names+=("$target")
done

failed=()
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  cat "$work/${names[$i]}/run.log"
  [ "$status" -eq 0 ] || failed+=("${names[$i]}")
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
