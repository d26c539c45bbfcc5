#!/usr/bin/env bash
# Installs, builds and runs every test (unit, DSP, host loading of the built plug-ins).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

jobs=$(nproc 2>/dev/null || echo 2)
cd build
ctest --output-on-failure --parallel "$jobs"
