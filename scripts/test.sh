#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-deps.sh
# Everything a test needs was just installed: a test that would skip for a
# missing peer, tool, locale or right fails instead (tests/support/test_skip.h).
export VANTREL_NO_SKIP=1
cores=$(nproc)
phase() { echo "test.sh: $1 at $(date -u +%H:%M:%S), $((SECONDS / 60)) min $((SECONDS % 60)) s in"; }

# The next build runs beside the tests at the lowest priority: it takes the
# processors the tests leave idle (most wait on a simulator, a broker, a timer
# or their line), and the tests still run on a machine that is busy, as they
# must. Its output goes to build/NAME-build.log, shown when it fails.
started=
begin_build() { # NAME COMMAND...
  local name=$1
  shift
  nice -n 19 "$@" >"build/$name-build.log" 2>&1 &
  started="$name $!"
}
end_build() {
  local name=${started% *} pid=${started#* } status=0
  wait "$pid" || status=$?
  started=
  if [ "$status" -ne 0 ]; then
    tail -n 60 "build/$name-build.log"
    echo "test.sh: the $name build failed" >&2
    exit 1
  fi
}
fuzzTargets=$(grep -v '^#' fuzz/targets | awk 'NF { print $1 }')

phase "dev build"
cmake --preset dev
cmake --build --preset dev
# Two tests to a processor; the presets leave out the soak (label soak).
phase "dev tests, the asan build beside them"
cmake --preset asan >/dev/null
begin_build asan cmake --build --preset asan
ctest --preset dev --timeout 300 -j $((2 * cores))

# The short soak: the real program against 32 units on a faulty line for two
# minutes, and one whole-unit send and receive (about 6 minutes, most of it
# waiting on the line).
phase "soak, the asan build beside it"
soak=0
ctest --preset soak || soak=$?
end_build
[ "$soak" -eq 0 ] || { echo "test.sh: the soak failed" >&2; exit 1; }

# The whole suite again under the address and undefined-behaviour sanitizers.
# The soak is not run here: under the sanitizers it would measure the
# sanitizers. Undefined behaviour fails the test that shows it.
phase "asan tests, the tsan build beside them"
cmake --preset tsan >/dev/null
begin_build tsan cmake --build --preset tsan
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --preset asan --timeout 300 -j "$cores"
end_build

# The line, its jobs and the whole program under the thread sanitizer.
phase "tsan tests, the fuzz build beside them"
cmake --preset fuzz >/dev/null
# shellcheck disable=SC2086 # one target a word
begin_build fuzz cmake --build --preset fuzz --target $fuzzTargets
ctest --preset tsan --timeout 300 -j "$cores"
end_build

# Short fuzzing of everything that parses bytes from the line (clang comes
# with setup-deps.sh); its build is done already.
phase "fuzz"
fuzz/run.sh
phase "done"
