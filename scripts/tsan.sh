#!/usr/bin/env bash
# Builds the threading tests with ThreadSanitizer into build-tsan/ and runs them: hosts
# calling program changes and state from other threads while a third processes audio.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Release -DDALVUNE_TSAN=ON > build-tsan-configure.log 2>&1 \
    || { cat build-tsan-configure.log; exit 1; }
rm -f build-tsan-configure.log
cmake --build build-tsan --target dalvune_thread_tests --parallel "$jobs"

# Any report fails the run. Address-space randomisation is turned off for the run:
# this compiler's sanitizer cannot map its shadow memory beside the large random
# offsets of newer kernels.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 exitcode=66"
setarch "$(uname -m)" -R build-tsan/tests/dalvune_thread_tests
