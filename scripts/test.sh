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

phase "dev build"
cmake --preset dev
cmake --build --preset dev
# Most tests wait on a simulator, a broker or a timer: two to a processor.
# The test presets leave out the soak (label soak); it runs on its own below.
phase "dev tests"
ctest --preset dev --timeout 300 -j $((2 * cores))

# The short soak: the real program against 32 units on a faulty line for two
# minutes, and one whole-unit send and receive (about 6 minutes, most of it
# waiting on the line). The address-sanitizer build runs beside it at the
# lowest priority: it takes the processors the soak leaves idle, and the soak
# still runs on a machine that is busy, as its checks expect.
phase "soak, and the asan build beside it"
cmake --preset asan >/dev/null
nice -n 19 cmake --build --preset asan >build/asan-build.log 2>&1 &
asanBuild=$!
soak=0
ctest --preset soak || soak=$?
asan=0
wait "$asanBuild" || asan=$?
[ "$asan" -eq 0 ] || { tail -n 60 build/asan-build.log; echo "test.sh: the asan build failed" >&2; exit 1; }
[ "$soak" -eq 0 ] || { echo "test.sh: the soak failed" >&2; exit 1; }

# The whole suite again under the address and undefined-behaviour sanitizers.
# The soak is not run here: under the sanitizers it would measure the
# sanitizers. Undefined behaviour fails the test that shows it.
phase "asan tests"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --preset asan --timeout 300 -j "$cores"

# The line, its jobs and the whole program under the thread sanitizer.
phase "tsan build"
cmake --preset tsan
cmake --build --preset tsan
phase "tsan tests"
ctest --preset tsan --timeout 300 -j "$cores"

# Short fuzzing of everything that parses bytes from the line (clang comes
# with setup-deps.sh).
phase "fuzz"
fuzz/run.sh
phase "done"
