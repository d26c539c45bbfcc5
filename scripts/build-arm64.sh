#!/usr/bin/env bash
# Cross-builds the Linux outputs for 64-bit ARM (aarch64) into build-arm64/ with
# Debian's cross compiler, runs the unit tests under qemu-user, sharded across the
# cores, and compares the arm64 renderer's output with the x86-64 build's (build/),
# bit for bit: every model's impulse response at 44.1, 48 and 96 kHz, and the demo.
#
#   bash scripts/build-arm64.sh          everything: every plug-in format, the
#                                        Standalone, all test programs, every unit
#                                        test under qemu, the comparisons, the .deb
#                                        (dalvune-tq5190_<version>_arm64.deb) and
#                                        lintian on it
#   bash scripts/build-arm64.sh --ci     what CI runs (scripts/test.sh; also
#                                        DALVUNE_ARM64_CI=1): the renderer and
#                                        dalvune_tests only, the DSP subset of the
#                                        unit tests (ci_tests below), the comparisons
#
# Installs what it needs first, as root or through sudo: the cross compiler,
# qemu-user-static with binfmt-support, and the :arm64 builds of the libraries JUCE
# and the tests link (dpkg multiarch, beside the amd64 ones).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build="$root/build-arm64"
toolchain="$root/cmake/aarch64-linux-gnu.cmake"
juce_dir=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5
jobs=$(nproc 2>/dev/null || echo 2)

ci=0
[ "${DALVUNE_ARM64_CI:-0}" = 1 ] && ci=1
while [ $# -gt 0 ]; do
    case "$1" in
        --ci) ci=1 ;;
        --full) ci=0 ;;
        -h | --help)
            sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
            exit 0
            ;;
        *)
            echo "build-arm64: unknown option: $1 (usage: bash scripts/build-arm64.sh [--ci])" >&2
            exit 2
            ;;
    esac
    shift
done

# The unit tests CI runs under qemu (the full run takes them all): every model's
# golden renders and golden impulse responses, each lane of a run against the scalar
# path, the vector paths, every model's own tests, blocks of any length against one
# sample at a time, a model restarting like a new one, the model switch and its
# crossfades, and the renderer rendering what the processor plays. These are the
# tests whose results would move if the arm64 code rounded differently. (A rested
# model woken against one that never rested, ModelRest.WokenFromRest..., is left to
# the full run: under qemu it alone costs over two minutes on two cores.)
ci_tests="*GoldenPaths*:*Golden*:Runs.*:Simd.*:*SimdPaths*"
ci_tests+=":RoomReverb.*:ConcertHallReverb.*:PlateReverb3.*:SpringReverb.*:ShimmerReverb.*:DopplerPitchShifter.*"
ci_tests+=":Chirp*.*:BlockReset.*:ModelMemory.*:ModuleModel.*:RepeatedAddition.*:*.LongBlocksGiveTheSameBitsAsOneSampleAtATime/*"
ci_tests+=":AudioPath.CrossfadesWorkBetweenAnyTwoModels:AudioPath.ModelSwitch*:AudioPath.EveryModelHolds*"
ci_tests+=":RendererFixture.RendersExactlyWhatTheProcessorPlays:RendererFixture.ImpulsePrintsTheReverberationTimePerChannel"
ci_tests+=":RendererAutomation.*"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

start=$SECONDS
step() { echo "build-arm64: $* ($((SECONDS - start)) s)"; }

# The :arm64 packages need the architecture added before apt's lists are read
# (install-deps.sh updates them when anything is missing).
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "build-arm64: adding arm64 to dpkg's architectures (dpkg --add-architecture arm64)"
    $sudo dpkg --add-architecture arm64
fi

# Debian's JUCE links the system libpng, libjpeg and zlib besides what it names
# (FreeType, X11, ALSA...): the :arm64 -dev packages of the same libraries the
# amd64 build takes (scripts/install-deps.sh), GoogleTest's libraries and lilv for
# the test programs; libc6 and libstdc++6 for arm64 let qemu run the programs on
# the system's own aarch64 loader and libraries.
arm64_packages=(
    libc6:arm64 libstdc++6:arm64
    libasound2-dev:arm64 libfreetype-dev:arm64 libfontconfig1-dev:arm64 libx11-dev:arm64 libxrandr-dev:arm64
    libxinerama-dev:arm64 libxcursor-dev:arm64 libxext-dev:arm64 libxtst-dev:arm64
    libflac-dev:arm64 libvorbis-dev:arm64 libogg-dev:arm64
    libpng-dev:arm64 libjpeg-dev:arm64 zlib1g-dev:arm64
    libgtest-dev:arm64 lv2-dev:arm64 liblilv-dev:arm64
)
bash "$root/scripts/install-deps.sh" g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user-static binfmt-support \
    dpkg-dev "${arm64_packages[@]}"
step "packages ready"

# Everything here starts aarch64 programs through qemu itself (the tests start the
# renderer through a script that does, cmake/EmulatedProgram.cmake), without -L: qemu
# finds the aarch64 loader where libc6:arm64 put it. The kernel's hand-over to qemu
# (binfmt_misc, which qemu-user-static registers) is set up too where the machine
# allows it, so that build-arm64/'s programs can also be started by hand.
if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    $sudo mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || true
fi
[ -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ] || $sudo update-binfmts --enable qemu-aarch64 > /dev/null 2>&1 || true
grep -qx enabled /proc/sys/fs/binfmt_misc/qemu-aarch64 2>/dev/null \
    || echo "build-arm64: binfmt_misc is not available here: aarch64 programs start only through qemu-aarch64-static"
qemu=$(command -v qemu-aarch64-static)

# The x86-64 renderer the arm64 one is compared with, from build/ (scripts/build.sh).
if [ -f "$root/build/CMakeCache.txt" ]; then
    cmake --build "$root/build" --target dalvune-render --parallel "$jobs" > /dev/null
else
    DALVUNE_BUILD_TARGETS=dalvune-render bash "$root/scripts/build.sh"
fi
reference="$root/build/renderer/dalvune-render"

# The user manual for the VST3 bundle and the package: the x86-64 build's, whose
# pictures are the same editor and the same sound (the full run only; the CI run
# builds no bundle).
manual=""
if [ $ci -eq 0 ]; then
    manual=${DALVUNE_MANUAL_PDF:-}
    if [ -z "$manual" ]; then
        cmake --build "$root/build" --target dalvune_manual --parallel "$jobs" > /dev/null
        manual="$root/build/manual/DalvuneTQ5190 Manual.pdf"
    fi
    [ -f "$manual" ] || { echo "build-arm64: no user manual at $manual" >&2; exit 1; }
fi

# The CLAP's dependencies, as scripts/build.sh finds them.
clap_sources=()
if [ -d "$root/../shared/vendor/clap-juce-extensions" ]; then
    clap_sources=(-DDALVUNE_CLAP_VENDOR_DIR="$(cd "$root/../shared/vendor" && pwd)")
fi

# JUCE_DIR: the build machine's JUCE package, so that juceaide runs natively (the
# toolchain file says why).
mkdir -p "$build"
cmake -S "$root" -B "$build" --toolchain "$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DDALVUNE_WERROR="${DALVUNE_WERROR:-OFF}" "${clap_sources[@]}" \
      -DJUCE_DIR="$juce_dir" \
      -DDALVUNE_MANUAL_PDF="$manual" > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
step "configured"

if [ $ci -eq 1 ]; then
    cmake --build "$build" --target dalvune-render dalvune_tests --parallel "$jobs"
else
    cmake --build "$build" --parallel "$jobs"
fi
step "built"

# What was built is aarch64 code, and none of it fuses a multiply with an add:
# -ffp-contract=off (cmake/CompilerFlags.cmake) reaches every target, or the arm64
# renders would differ from the x86-64 ones in the last bit.
binaries=("$build/renderer/dalvune-render" "$build/tests/dalvune_tests")
if [ $ci -eq 0 ]; then
    while IFS= read -r -d '' binary; do
        binaries+=("$binary")
    done < <(find "$build/DalvuneTQ5190_artefacts/Release" -type f \( -name '*.so' -o -name '*.clap' -o -perm -u+x \) ! -name '*.ttl' -print0)
fi
for binary in "${binaries[@]}"; do
    file -b "$binary" | grep -q 'ARM aarch64' || { echo "build-arm64: not an aarch64 binary: $binary ($(file -b "$binary"))" >&2; exit 1; }
    fused=$(aarch64-linux-gnu-objdump -d --no-show-raw-insn "$binary" | grep -cE $'\t''(fmadd|fmsub|fnmadd|fnmsub|fmla|fmls)[[:space:]]' || true)
    [ "$fused" -eq 0 ] || { echo "build-arm64: $binary has $fused fused multiply-add instructions" >&2; exit 1; }
done
step "${#binaries[@]} binaries are aarch64, with no fused multiply-add"

#------------------------------------------------------------------------------
# The unit tests under qemu, one gtest shard per core.
filter="*"
[ $ci -eq 0 ] || filter=$ci_tests
logs="$build/test-output/qemu"
rm -rf "$logs"
mkdir -p "$logs"
tests_start=$SECONDS
pids=()
for ((shard = 0; shard < jobs; shard++)); do
    GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard \
        "$qemu" "$build/tests/dalvune_tests" "--gtest_filter=$filter" > "$logs/shard-$shard.log" 2>&1 &
    pids+=($!)
done
status=0
for ((shard = 0; shard < jobs; shard++)); do
    wait "${pids[$shard]}" || { status=1; echo "build-arm64: shard $shard failed (log: $logs/shard-$shard.log)" >&2; }
done

count() { sed -n "s/^\[  $1 *\] \([0-9]*\) tests\{0,1\}[,.].*/\1/p" "$logs"/shard-*.log | awk '{ n += $1 } END { print n + 0 }'; }
passed=$(count PASSED)
failed=$(count FAILED)
skipped=$(count SKIPPED)
if [ $status -ne 0 ]; then
    grep -h '^\[  FAILED  \] .*\.' "$logs"/shard-*.log | grep -v ' listed below' | sort -u >&2 || true
fi
subset="all unit tests"
[ $ci -eq 0 ] || subset="CI subset of the unit tests"
echo "build-arm64: $subset under qemu in $jobs shards, $((SECONDS - tests_start)) s"
echo "qemu: $passed passed, $failed failed, $skipped skipped"
[ $status -eq 0 ] && [ "$passed" -gt 0 ] || exit 1

#------------------------------------------------------------------------------
# The arm64 renderer against the x86-64 one: the same options, the same bytes.
# 32-bit float output, so that a difference in the last bit of any sample shows.
compare="$build/bit-comparison"
rm -rf "$compare"
mkdir -p "$compare/x86-64" "$compare/arm64"
models=(room hall plate spring shimmer)
rates=(44100 48000 96000)
compare_start=$SECONDS
pids=()
for model in "${models[@]}"; do
    for rate in "${rates[@]}"; do
        "$reference" --impulse --type "$model" --rate "$rate" --float "$compare/x86-64/$model-$rate.wav" > /dev/null
        "$qemu" "$build/renderer/dalvune-render" --impulse --type "$model" --rate "$rate" --float \
            "$compare/arm64/$model-$rate.wav" > /dev/null &
        pids+=($!)
    done
done
"$reference" --demo "$compare/x86-64/demo" > /dev/null
"$qemu" "$build/renderer/dalvune-render" --demo "$compare/arm64/demo" > /dev/null &
pids+=($!)
for pid in "${pids[@]}"; do
    wait "$pid"
done

same() { [ -s "$compare/x86-64/$1" ] && cmp -s "$compare/x86-64/$1" "$compare/arm64/$1"; }
differing=0
echo
echo "arm64 renderer against x86-64, bit for bit (32-bit float WAV, impulse responses):"
printf '  %-8s %-10s %-10s %-10s\n' model "44.1 kHz" "48 kHz" "96 kHz"
for model in "${models[@]}"; do
    row=()
    for rate in "${rates[@]}"; do
        if same "$model-$rate.wav"; then
            row+=(identical)
        else
            row+=(DIFFERENT)
            differing=$((differing + 1))
        fi
    done
    printf '  %-8s %-10s %-10s %-10s\n' "${model^}" "${row[@]}"
done
demo_files=0
demo_differing=()
for wav in "$compare/x86-64/demo/"*.wav; do
    demo_files=$((demo_files + 1))
    same "demo/$(basename "$wav")" || demo_differing+=("$(basename "$wav")")
done
if [ $demo_files -gt 0 ] && [ ${#demo_differing[@]} -eq 0 ]; then
    echo "  demo     identical ($demo_files WAV files: the dry signal and every model)"
else
    echo "  demo     DIFFERENT: ${demo_differing[*]:-no demo rendered}"
    differing=$((differing + 1))
fi
echo "build-arm64: comparisons in $((SECONDS - compare_start)) s (renders kept in $(realpath --relative-to="$root" "$compare"))"
[ $differing -eq 0 ] || { echo "build-arm64: the arm64 renders differ from the x86-64 ones" >&2; exit 1; }

if [ $ci -eq 1 ]; then
    step "done (CI subset)"
    exit 0
fi

#------------------------------------------------------------------------------
# The full run: the LV2 Turtle files that JUCE's helper wrote under qemu are the
# x86-64 build's (when it has the LV2 bundle), then the Debian package for arm64.
lv2_arm64="$build/DalvuneTQ5190_artefacts/Release/LV2/Dalvune TQ5190.lv2"
lv2_x86="$root/build/DalvuneTQ5190_artefacts/Release/LV2/Dalvune TQ5190.lv2"
if [ -f "$lv2_x86/dsp.ttl" ]; then
    for ttl in "$lv2_x86"/*.ttl; do
        cmp -s "$ttl" "$lv2_arm64/$(basename "$ttl")" || { echo "build-arm64: $(basename "$ttl") differs from the x86-64 build's" >&2; exit 1; }
    done
    echo "build-arm64: the LV2 bundle's Turtle files are the x86-64 build's"
fi

deb=$(bash "$root/scripts/package.sh" --build-dir "$build" | tail -n 1)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$(basename "$deb")" = "dalvune-tq5190_${version}_arm64.deb" ] || { echo "build-arm64: the package is named $(basename "$deb")" >&2; exit 1; }
[ "$(dpkg-deb --field "$deb" Architecture)" = arm64 ] || { echo "build-arm64: the package's Architecture is not arm64" >&2; exit 1; }
echo "build-arm64: $(realpath --relative-to="$root" "$deb") ($(du -h "$deb" | cut -f1)), Depends: $(dpkg-deb --field "$deb" Depends)"
# Debian's checker, as the amd64 package's test runs it: no error and no warning.
if ! report=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1); then
    echo "$report" >&2
    echo "build-arm64: lintian reports errors or warnings on the arm64 package" >&2
    exit 1
fi
grep -v 'running with root privileges' <<< "$report" || true
echo "build-arm64: lintian: no error, no warning"
step "done"
