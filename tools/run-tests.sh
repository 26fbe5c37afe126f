#!/usr/bin/env bash
# Checks the floors of the includes, then builds and runs the whole test suite twice: a normal
# build and one with AddressSanitizer and UndefinedBehaviorSanitizer; then builds the fuzz
# targets with clang's libFuzzer and runs each for a bounded time (CORVANA_FUZZ_SECONDS, 30 by
# default).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/check-floors.sh
tools/install-deps.sh
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANA_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANA_SANITIZE=ON -DCORVANA_TESTS=ON >/dev/null
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The power-loss test's children start much slower with the sanitizers: fewer kills here, the
# normal build above runs all 1000.
(cd build-asan && CORVANA_POWERLOSS_KILLS=300 ctest --output-on-failure -j"$jobs")

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCORVANA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$jobs"
tools/run-fuzz.sh
