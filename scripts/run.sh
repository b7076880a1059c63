#!/usr/bin/env bash
# Installs what is missing, builds Quenta in release mode and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
quenta_install_deps
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENTA_TESTS=OFF
cmake --build build/release --target quenta
exec build/release/bin/quenta "$@"
