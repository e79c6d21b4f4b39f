#!/usr/bin/env bash
# Builds the optimised program and its Debian package:
# build/release/vantrel_<version>_<arch>.deb. Install it with
#   sudo apt install ./build/release/vantrel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF
cmake --build --preset release
(cd build/release && cpack)
ls -1 build/release/*.deb
