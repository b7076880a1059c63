#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs them, builds the benchmarks (optimised,
# without sanitizers) so that they keep compiling, then builds the fuzz
# targets and a few test programs with clang, runs the plot's painting tests
# and the engine's tests (with its portable dispatch) in that build, and gives
# each fuzz target a short smoke run (QUENTA_FUZZ_SECONDS each, 12 by
# default; 0 skips them; the targets run side by side, one per core; seeded
# with QUENTA_FUZZ_SEED, 1 by default). Any finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
quenta_install_deps
jobs=${QUENTA_JOBS:-$(nproc)}

# Debug lines only (-g1): a sanitizer's report still names file and line of
# every frame, and the units compile and link faster than with full debug
# information. Each build compiles the units of a folder eight at a time as
# one (CMakeLists.txt says why and which units compile alone).
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENTA_SANITIZE=ON -DQUENTA_TESTS=ON -DQUENTA_TEST_SHARDS=4 \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_UNITY_BUILD=ON
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENTA_TESTS=OFF -DQUENTA_BENCHMARKS=ON -DCMAKE_UNITY_BUILD=ON
cmake --build build/bench -j "$jobs"

# The project once more with clang: the fuzz targets and the test programs
# whose tests run below, of the window's tests only the unit that holds them
# (building the others again would double the test command's time on a small
# machine and check nothing more), every unit
# instrumented for fuzzing and checked by
# AddressSanitizer, UndefinedBehaviorSanitizer and clang's check of float to
# int conversions, which GCC's "undefined" group leaves out. The plot's
# painting turns values into pixel rows, so its tests run here too. This
# build runs the engine's program through its portable dispatch (one switch
# in a loop), which the other builds leave for jumps through a table of
# labels, and runs the engine's tests with it, so that both forms stay right.
# Line tables only, as above: findings name file and line.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENTA_FUZZ=ON \
  -DQUENTA_TESTS=ON -DQUENTA_SWITCH_DISPATCH=ON -DCMAKE_UNITY_BUILD=ON -DQUENTA_TEST_UNITS=shell/ui/FilesScenarioTest.cpp \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"
cmake --build build/fuzz -j "$jobs" --target quenta_fuzzers simulation_tests simulation_ui_tests shell_ui_tests
ctest --test-dir build/fuzz --output-on-failure -j "$jobs" \
  -R '^(TSignalsFrame|SignalsView[A-Za-z]*|FilesScenarioTest|SimulatorEngine|SimulatorModel|OperationSchedule|StandardBlocks)\.'

fuzz_seconds=${QUENTA_FUZZ_SECONDS:-12}
if [ "$fuzz_seconds" != 0 ]; then
  QUENTA_FUZZ_SEED=${QUENTA_FUZZ_SEED:-1} tests/fuzz/run.sh build/fuzz "$fuzz_seconds"
fi
