#!/usr/bin/env bash
# Fuzzes each target for longer than the test run does, at the lowest CPU
# priority, and prints per target: inputs run, coverage (cov), features (ft),
# crashes found, the corpus at the end (entries/bytes) and how many new inputs
# it saved.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   (default 600 s each, every target)
# FUZZ_JOBS=2 runs two targets at a time. Crashing inputs are kept in
# build/fuzz/fuzz-long/<target>/artifacts; a target stops at its first crash.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-600}"
shift || true
jobs="${FUZZ_JOBS:-1}"
declare -A max_len
while read -r name len _; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  max_len[$name]=$len
done <fuzz/targets
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(grep -v '^#' fuzz/targets | awk 'NF { print $1 }')
fi
for target in "${targets[@]}"; do
  [ -n "${max_len[$target]:-}" ] || { echo "fuzz.sh: no target $target in fuzz/targets" >&2; exit 2; }
done

cmake --preset fuzz >/dev/null || exit 1
nice -n 19 cmake --build --preset fuzz --target "${targets[@]}" || exit 1

work=build/fuzz/fuzz-long
run_one() {
  local target=$1 dir=$work/$1
  mkdir -p "$dir/corpus" "$dir/artifacts"
  nice -n 19 build/fuzz/bin/$target -max_total_time="$seconds" -max_len="${max_len[$target]}" \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
    "$dir/corpus" "fuzz/corpus/$target" >"$dir/log" 2>&1
  echo $? >"$dir/status"
}

echo "fuzz: ${#targets[@]} targets, ${seconds} s each, $jobs at a time"
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n
  done
  echo "fuzz: $target started $(date -u +%H:%M:%S)"
  run_one "$target" &
done
wait

failed=0
printf '%-22s %10s %6s %6s %8s %14s %6s %s\n' target runs cov ft crashes corpus saved status
for target in "${targets[@]}"; do
  dir=$work/$target
  last=$(grep -E '^#[0-9]+.* cov: ' "$dir/log" | tail -1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log")
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  crashes=$(find "$dir/artifacts" -type f | wc -l)
  corpus=$(sed -n 's/.* corp: \([^ ]*\).*/\1/p' <<<"$last")
  saved=$(find "$dir/corpus" -type f | wc -l)
  status=$(cat "$dir/status")
  [ "$status" = 0 ] && verdict=clean || { verdict="stopped (exit $status, see $dir/log)"; failed=1; }
  printf '%-22s %10s %6s %6s %8s %14s %6s %s\n' "$target" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$crashes" "${corpus:-?}" \
    "$saved" "$verdict"
done
exit $failed
