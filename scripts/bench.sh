#!/usr/bin/env bash
# Benchmarks (not part of the tests): the processor per model against juce::Reverb,
# then the plug-in through a host against Dragonfly Room/Hall/Plate, Calf Reverb,
# MVerb, SWH Plate and GVerb, zita-rev1, Shimmizita and the zita reverbs, all from
# Debian's archive, in one run each; the host run ends with tables of each model's
# cost as a multiple of each peer's and of its floor on this machine, the silent
# costs, and every subject's memory per instance and load time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

missing=()
for p in ladspa-sdk dragonfly-reverb-lv2 calf-plugins dpf-plugins-lv2 swh-lv2 guitarix-lv2 rev-plugins; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake --build build --target dalvune_bench dalvune_host_bench --parallel "$(nproc)"
build/bench/dalvune_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@"
build/bench/dalvune_host_bench_artefacts/Release/dalvune_host_bench --benchmark_repetitions=3 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
