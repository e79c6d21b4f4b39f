#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-deps.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset dev --timeout 300

# Short fuzzing of everything that parses bytes from the line.
if command -v clang++ >/dev/null 2>&1 && [ -x fuzz/run.sh ]; then
  fuzz/run.sh
fi
