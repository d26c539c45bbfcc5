#!/usr/bin/env bash
# Configures and builds into build/ (Release, no LTO): everything, or only the
# targets named with DALVUNE_BUILD_TARGETS (space-separated). Arguments go to CMake's
# configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@" > build-configure.log 2>&1 || { cat build-configure.log; exit 1; }
rm -f build-configure.log

targets=()
for target in ${DALVUNE_BUILD_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build build --parallel "$jobs" "${targets[@]}"
