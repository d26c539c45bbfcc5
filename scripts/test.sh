#!/usr/bin/env bash
# Installs, builds and runs every test: the source layout, unit, DSP, renderer, the
# editor in real windows, the built plug-ins loaded as hosts load them, pluginval on
# two seeds, the threading tests under ThreadSanitizer, the fuzz targets (seed corpus
# replayed, 30 s of fuzzing each), then the Windows build cross-compiled and tested
# under Wine against this one.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
bash scripts/check-format.sh

jobs=$(nproc 2>/dev/null || echo 2)

# The editor tests open real windows: one Xvfb server for the whole run when there is
# no display (each test program would otherwise start its own).
if [ -z "${DISPLAY:-}" ]; then
    (cd build && xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" \
        ctest --output-on-failure --parallel "$jobs")
else
    (cd build && ctest --output-on-failure --parallel "$jobs")
fi

# The validator on the two seeds that once found a value a host read back changed.
bash scripts/validate.sh 0x494ee55 0x1234

bash scripts/tsan.sh
bash scripts/fuzz.sh "${DALVUNE_FUZZ_SECONDS:-30}"
bash scripts/build-windows.sh
