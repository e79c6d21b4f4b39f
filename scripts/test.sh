#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-deps.sh
# Everything a test needs was just installed: a test that would skip for a
# missing peer, tool, locale or right fails instead (tests/support/test_skip.h).
export VANTREL_NO_SKIP=1
cmake --preset dev
cmake --build --preset dev
# The test presets leave out the soak (label soak); it runs on its own below.
ctest --preset dev --timeout 300

# The short soak: the real program against 32 units on a faulty line for two
# minutes, and one whole-unit send and receive (about 6 minutes in all).
ctest --preset soak

# The whole suite again under the address and undefined-behaviour sanitizers
# (about 7 minutes to build and 2 to run on two cores without a compiler
# cache). The soak is not run here: under the sanitizers it would measure the
# sanitizers. Undefined behaviour fails the test that shows it.
cmake --preset asan
cmake --build --preset asan
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --preset asan --timeout 300

# The line, its jobs and the whole program under the thread sanitizer.
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan --timeout 300

# Short fuzzing of everything that parses bytes from the line (clang comes
# with setup-deps.sh).
fuzz/run.sh
