#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs them, and builds the benchmarks (optimised,
# without sanitizers) so that they keep compiling.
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
