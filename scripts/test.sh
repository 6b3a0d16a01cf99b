#!/bin/bash
# Every test on a fresh machine: install what is needed, build (Release, and a
# sanitizer build for the unit tests), then run the whole suite with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/build.sh
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVRA_SANITIZE=ON
# Only the unit tests run under the sanitizers: build just their programs.
mapfile -t unit_tests < <(ctest --test-dir build-sanitize -N -L unit | sed -n 's/^ *Test *#[0-9]*: *//p')
cmake --build build-sanitize -j"$(nproc)" --target "${unit_tests[@]}"
ctest --test-dir build-sanitize -L unit --output-on-failure -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
