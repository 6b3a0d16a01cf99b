#!/bin/bash
# Every test on a fresh machine: install what is needed, build (Release, and a
# sanitizer build for the unit tests), then run the whole suite with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/build.sh
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVRA_SANITIZE=ON
cmake --build build-sanitize -j"$(nproc)"
ctest --test-dir build-sanitize -L unit --output-on-failure -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
