#!/usr/bin/env bash
# Installs, builds and runs every test: the source layout, unit, DSP, renderer, the
# editor in real windows, the built plug-ins loaded as hosts load them, pluginval on
# two seeds, the threading tests under ThreadSanitizer, the fuzz targets (seed corpus
# replayed, 30 s of fuzzing each), the 64-bit ARM build cross-compiled and its DSP
# tests run under qemu, its renders compared with this build's bit for bit, then the
# Windows build cross-compiled and tested under Wine against this one.
set -euo pipefail
cd "$(dirname "$0")/.."

# Our own code builds without a warning, on Linux and MinGW (JUCE's are not ours).
export DALVUNE_WERROR=ON

bash scripts/build.sh
bash scripts/check-format.sh

jobs=$(nproc 2>/dev/null || echo 2)

# free-audio's clap-info, a command-line CLAP host, from the shared vendor folder
# beside the repository: a test holds its report of the built CLAP to what the
# plug-in declares (built once, then only when its sources change).
clap_info_sources="$PWD/../shared/vendor/clap-info"
if [ -f "$clap_info_sources/CMakeLists.txt" ] && grep -q '^DALVUNE_CLAP_INFO:' build/CMakeCache.txt; then
    cmake -S "$clap_info_sources" -B build/clap-info -DCMAKE_BUILD_TYPE=Release > build/clap-info-configure.log 2>&1 \
        || { cat build/clap-info-configure.log; exit 1; }
    cmake --build build/clap-info --target clap-info --parallel "$jobs" > /dev/null
fi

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
# The renderer and the unit tests only, with the DSP subset of the tests: the full
# arm64 run (every format, every test, the package) takes too long for CI.
bash scripts/build-arm64.sh --ci
bash scripts/build-windows.sh
