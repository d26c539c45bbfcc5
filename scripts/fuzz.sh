#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) into build-fuzz/, replays the
# committed seed corpus, then fuzzes each target for a bounded time.
#   bash scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDALVUNE_FUZZ=ON \
    -DDALVUNE_BUILD_TESTS=OFF > build-fuzz-configure.log 2>&1 || { cat build-fuzz-configure.log; exit 1; }
rm -f build-fuzz-configure.log
cmake --build build-fuzz --target dalvune_fuzz_state dalvune_fuzz_preset dalvune_fuzz_audio --parallel "$jobs"

export HOME="$(mktemp -d)" # the preset fuzzer resolves paths under the documents folder
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

for name in state preset audio; do
    fuzzer=build-fuzz/fuzz/dalvune_fuzz_$name
    echo "== $name: replaying fuzz/corpus/$name"
    "$fuzzer" -runs=0 fuzz/corpus/$name

    work=$(mktemp -d)
    cp fuzz/corpus/$name/* "$work/"
    echo "== $name: fuzzing for $seconds s"
    if ! "$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix=build-fuzz/crash-$name- "$work" > build-fuzz/fuzz-$name.log 2>&1; then
        tail -n 60 build-fuzz/fuzz-$name.log
        echo "fuzzing $name failed: the input is in build-fuzz/crash-$name-*"
        exit 1
    fi
    grep -E '^Done [0-9]+ runs' build-fuzz/fuzz-$name.log || true
    rm -rf "$work"
done
