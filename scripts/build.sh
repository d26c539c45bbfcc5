#!/usr/bin/env bash
# Configures and builds into build/ (Release, no LTO): everything, or only the
# targets named with DALVUNE_BUILD_TARGETS (space-separated). Arguments go to CMake's
# configure step. DALVUNE_WERROR=ON (as scripts/test.sh sets it) makes a warning in
# our own code an error.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

# The CLAP's dependencies (the CLAP SDK and clap-juce-extensions at their pinned
# commits) from the shared vendor folder beside the repository, when it is there;
# otherwise CMake fetches them, or says why the CLAP is left out.
clap_sources=()
if [ -d "$PWD/../shared/vendor/clap-juce-extensions" ]; then
    clap_sources=(-DDALVUNE_CLAP_VENDOR_DIR="$(cd "$PWD/../shared/vendor" && pwd)")
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDALVUNE_WERROR="${DALVUNE_WERROR:-OFF}" "${clap_sources[@]}" "$@" > build-configure.log 2>&1 || { cat build-configure.log; exit 1; }
grep -m 1 "CLAP is left out" -A 3 build-configure.log >&2 || true
rm -f build-configure.log

targets=()
for target in ${DALVUNE_BUILD_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build build --parallel "$jobs" "${targets[@]}"
