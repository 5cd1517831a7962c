#!/usr/bin/env bash
# Builds zidez and runs every test: unit, scenario and terminal tests, then
# the unit and scenario tests again under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIDEZ_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZIDEZ_SANITIZE=ON -DZIDEZ_TESTS=ON >/dev/null
cmake --build build-asan -j "$jobs"

status=0
# The man page renders without a groff warning.
scripts/check_man.sh || status=1
ctest --test-dir build -j "$jobs" --output-on-failure || status=1
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -j "$jobs" -L 'unit|scenario' --output-on-failure || status=1
# Every fuzz target for FUZZ_SECONDS (30) each, with ASan and UBSan.
scripts/fuzz.sh || status=1
exit $status
