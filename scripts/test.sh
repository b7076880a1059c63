#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs them, builds the benchmarks (optimised,
# without sanitizers) so that they keep compiling, then builds the fuzz
# targets with clang and gives each a short smoke run (QUENTA_FUZZ_SECONDS
# each, 12 by default; 0 skips them). Any finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
quenta_install_deps
jobs=${QUENTA_JOBS:-$(nproc)}

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENTA_SANITIZE=ON -DQUENTA_TESTS=ON
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENTA_TESTS=OFF -DQUENTA_BENCHMARKS=ON
cmake --build build/bench -j "$jobs"

fuzz_seconds=${QUENTA_FUZZ_SECONDS:-12}
if [ "$fuzz_seconds" != 0 ]; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENTA_FUZZ=ON \
    -DQUENTA_TESTS=OFF
  cmake --build build/fuzz -j "$jobs" --target quenta_fuzzers
  tests/fuzz/run.sh build/fuzz "$fuzz_seconds"
fi
