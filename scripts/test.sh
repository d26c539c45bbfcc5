#!/usr/bin/env bash
# Installs, builds and runs every test: unit, DSP, renderer, the built plug-ins loaded
# as hosts load them, then the fuzz targets (seed corpus replayed, 30 s of fuzzing each).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

jobs=$(nproc 2>/dev/null || echo 2)
(cd build && ctest --output-on-failure --parallel "$jobs")

bash scripts/fuzz.sh "${DALVUNE_FUZZ_SECONDS:-30}"
