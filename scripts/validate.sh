#!/usr/bin/env bash
# Validates the built plug-ins with pluginval (1.0.3, GPL-3, by Tracktion), built from
# the shared tools folder beside this repository (../shared/tools/pluginval): at
# strictness 10, its tests in a random order and run twice, at 44.1, 48, 96 and
# 192 kHz in blocks of 1, 64, 512 and 4096 samples, once per seed. Prints one line per
# seed and exits non-zero if any seed fails.
#
#   scripts/validate.sh [--format vst3|lv2|vst2]... [SEED ...]
#   scripts/validate.sh --windows [SEED ...]
#
# Seeds: 1 to 20, 0x494ee55 and 0x1234 unless named. --format picks the Linux plug-ins
# to validate (the VST3 unless named; repeat it for more than one). --windows validates
# the Windows VST3 in build-windows/ instead (and its VST2 with --format vst2), with
# pluginval cross-built for Windows and run under Wine (see validate_windows below).
# The plug-ins are built first (only what changed); pluginval is built once into
# build/pluginval/ (about 2 minutes on 2 cores) and again only when its sources change.
# Each seed's full log is kept in build/pluginval/logs/. Without a display everything
# runs under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# The developers' machines and CI keep the shared folder beside the repository.
pluginval_src="${DALVUNE_PLUGINVAL_SOURCES:-$root/../shared/tools/pluginval}"
out="$root/build/pluginval"
logs="$out/logs"

rates=44100,48000,96000,192000
blocks=1,64,512,4096

formats=()
seeds=()
windows=0
while [ $# -gt 0 ]; do
    case "$1" in
        --format)
            [ $# -ge 2 ] || { echo "validate: --format needs vst3, lv2 or vst2" >&2; exit 2; }
            case "$2" in vst3|lv2|vst2) formats+=("$2") ;; *) echo "validate: unknown format $2" >&2; exit 2 ;; esac
            shift 2 ;;
        --windows) windows=1; shift ;;
        -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "validate: unknown option $1" >&2; exit 2 ;;
        *) seeds+=("$1"); shift ;;
    esac
done
[ ${#formats[@]} -gt 0 ] || formats=(vst3)
[ ${#seeds[@]} -gt 0 ] || seeds=($(seq 1 20) 0x494ee55 0x1234)

if [ ! -f "$pluginval_src/build.sh" ] || [ ! -d "$pluginval_src/src" ]; then
    echo "validate: pluginval's sources are not at $pluginval_src" >&2
    echo "validate: the shared tools folder belongs beside the repository (../shared/tools/pluginval), or set DALVUNE_PLUGINVAL_SOURCES" >&2
    exit 1
fi

# A fingerprint of pluginval's sources and of how it is built here: the build is kept
# while it matches.
sources_stamp() {
    (cd "$pluginval_src" && find . -type f -print0 | sort -z | xargs -0 md5sum; echo "$*") | md5sum | cut -d' ' -f1
}

# Runs a command on the display there is, or on a private Xvfb server: pluginval's
# editor tests open windows.
with_display() {
    if [ -n "${DISPLAY:-}" ]; then
        "$@"
    else
        xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" "$@"
    fi
}

# One line for a seed's run: its result, its time and, on failure, the first failure
# pluginval reported and where the whole log is.
report() {
    local what=$1 status=$2 seconds=$3 log=$4
    if [ "$status" -eq 0 ]; then
        printf '%-28s passed  (%d s)\n' "$what" "$seconds"
    else
        local first
        first=$(grep -m 1 -E '^!!!|\*\*\* FAILED' "$log" || tail -n 1 "$log")
        printf '%-28s FAILED  (%d s) %s; log: %s\n' "$what" "$seconds" "$first" "$(realpath --relative-to="$root" "$log")"
    fi
}

pluginval_options=(--strictness-level 10 --randomise --repeat 2 --sample-rates "$rates" --block-sizes "$blocks")

# The VST2 headers pluginval is built with: Debian's fst headers, under the folder name
# JUCE includes them by, with one change. JUCE's VST2 host (juce_VSTCommon.h,
# VstSpeakerConfigurationHolder::allocate) sizes every speaker arrangement it makes as
# the original SDK's struct with eight speakers inline, which fst declares as a flexible
# array: each arrangement would be eight speakers short, and a stereo one writes two
# 112-byte speakers past an 8-byte block, corrupting the validator's heap (glibc aborts
# in malloc, Windows faults wherever the damage is met). The copy gives the struct its
# eight speakers; its layout is otherwise the same, and the plug-in side sizes what it
# makes from the offset of the speakers, so it takes either.
vst2_headers_for_pluginval() {
    local dir=$1/pluginterfaces/vst2.x
    mkdir -p "$dir"
    cp /usr/include/pluginterfaces/vst2.x/aeffect.h /usr/include/pluginterfaces/vst2.x/aeffectx.h "$dir/"
    sed 's/^\(  t_fstSpeakerProperties speakers\)\[\];/\1[8];/' /usr/include/pluginterfaces/fst/fst.h > "$dir/fst.h"
    grep -q '^  t_fstSpeakerProperties speakers\[8\];' "$dir/fst.h" \
        || { echo "validate: fst.h no longer declares the speakers as expected: look at $dir/fst.h" >&2; exit 1; }
}

validate_linux() {
    bash scripts/install-deps.sh ladspa-sdk ninja-build

    # The plug-ins, built where they are missing or older than their sources.
    DALVUNE_BUILD_TARGETS="DalvuneTQ5190_VST3 DalvuneTQ5190_LV2 DalvuneTQ5190_VST" bash scripts/build.sh > /dev/null

    # pluginval with VST2 hosting (see vst2_headers_for_pluginval).
    local bin="$out/linux/pluginval" stamp
    vst2_headers_for_pluginval "$out/vst2-sdk"
    stamp=$(sources_stamp "linux $(cat "$out/vst2-sdk/pluginterfaces/vst2.x/"* | md5sum)")
    if [ ! -x "$bin" ] || [ "$(cat "$out/linux/stamp" 2> /dev/null)" != "$stamp" ]; then
        echo "validate: building pluginval into $(realpath --relative-to="$root" "$out/linux")"
        local start=$SECONDS
        rm -f "$out/linux/stamp"
        VST2_SDK_DIR="$out/vst2-sdk" bash "$pluginval_src/build.sh" "$out/linux" > "$out/linux-build.log" 2>&1 \
            || { tail -n 30 "$out/linux-build.log"; echo "validate: pluginval did not build (log: $out/linux-build.log)" >&2; exit 1; }
        echo "$stamp" > "$out/linux/stamp"
        echo "validate: pluginval built in $((SECONDS - start)) s"
    fi

    # A home of its own: the LV2 is found in its ~/.lv2 (JUCE's LV2 host looks there
    # first), and the editor's first opening writes the factory presets and its
    # settings there rather than into the user's folders.
    local artefacts="$root/build/DalvuneTQ5190_artefacts/Release"
    home=$(mktemp -d)
    trap 'rm -rf "$home"' EXIT
    mkdir -p "$home/.lv2"
    ln -s "$artefacts/LV2/Dalvune TQ5190.lv2" "$home/.lv2/"
    # pluginval takes an LV2 by its URI: the plug-in the bundle's manifest names.
    local lv2_uri
    lv2_uri=$(sed -n 's/^<\(.*\)>$/\1/p' "$artefacts/LV2/Dalvune TQ5190.lv2/manifest.ttl" | head -n 1)

    # An X authority on the display there is stays where it was before HOME moves;
    # xvfb-run makes its own.
    local environment=(HOME="$home")
    [ -z "${DISPLAY:-}" ] || environment+=(XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}")

    # One test is left out for the LV2, where JUCE 7.0.5's LV2 host cannot pass it:
    # after restoring a state it reads back its control ports alone
    # (applyStateWithAppropriateLocking), and JUCE's LV2 wrapper publishes the
    # parameters as patch properties, which reach the host only in a later run() once
    # the plug-in's message thread has announced them. Read at once, the host's copy
    # still holds what it last wrote, while the plug-in holds the state.
    echo "Plugin state restoration" > "$out/lv2-disabled-tests.txt"

    local failures=0 format seed plugin log start status extra
    for format in "${formats[@]}"; do
        extra=()
        case "$format" in
            vst3) plugin="$artefacts/VST3/Dalvune TQ5190.vst3" ;;
            lv2) plugin="$lv2_uri"; extra=(--disabled-tests "$out/lv2-disabled-tests.txt") ;;
            vst2) plugin="$artefacts/VST/libDalvune TQ5190.so" ;;
        esac

        for seed in "${seeds[@]}"; do
            log="$logs/$format-seed-$seed.log"
            start=$SECONDS
            status=0
            with_display env "${environment[@]}" "$bin" "${pluginval_options[@]}" "${extra[@]}" --random-seed "$seed" \
                --validate "$plugin" > "$log" 2>&1 || status=$?
            # pluginval exits 0 after some failures that it reports.
            if [ $status -eq 0 ] && grep -q '^!!!' "$log"; then status=1; fi
            report "$format seed $seed" "$status" $((SECONDS - start)) "$log"
            [ "$status" -eq 0 ] || failures=$((failures + 1))
        done
    done

    return $failures
}

# The Windows plug-ins under Wine: pluginval cross-built with the MinGW toolchain of
# the Windows build (cmake/mingw-w64-x86_64.cmake) into build-windows/pluginval/,
# against Debian's JUCE and the static image libraries scripts/build-windows.sh makes
# (Debian's JUCE has its bundled libpng and libjpeg stripped out, as for our own
# Windows build), run in the Windows tests' own Wine prefix.
validate_windows() {
    local build="$root/build-windows" jobs
    jobs=$(nproc 2> /dev/null || echo 2)
    local artefacts="$build/DalvuneTQ5190_artefacts/Release"

    # The Windows plug-ins, with the libraries, the cross compiler and Wine their build
    # installs and makes.
    if [ ! -f "$build/CMakeCache.txt" ] || [ ! -d "$artefacts/VST3/Dalvune TQ5190.vst3" ]; then
        bash scripts/build-windows.sh DalvuneTQ5190_VST3 DalvuneTQ5190_VST
    else
        cmake --build "$build" --target DalvuneTQ5190_VST3 DalvuneTQ5190_VST --parallel "$jobs" > /dev/null
    fi
    bash scripts/install-deps.sh ninja-build

    local cache="$build/CMakeCache.txt"
    local deps wine zlib
    deps=$(sed -n 's/^DALVUNE_WINDOWS_DEPS:PATH=//p' "$cache")
    wine=$(sed -n 's/^DALVUNE_WINE:FILEPATH=//p' "$cache")
    zlib=$(sed -n 's/^DALVUNE_MINGW_ZLIB:FILEPATH=//p' "$cache")
    [ -x "$wine" ] || { echo "validate: no Wine in $cache" >&2; exit 1; }

    local pv="$build/pluginval" stamp
    vst2_headers_for_pluginval "$pv/vst2-sdk"
    stamp=$(sources_stamp "windows $(cat "$root/cmake/mingw-w64-x86_64.cmake" "$pv/vst2-sdk/pluginterfaces/vst2.x/"* | md5sum) $deps")
    if [ ! -f "$pv/pluginval.exe" ] || [ "$(cat "$pv/stamp" 2> /dev/null)" != "$stamp" ]; then
        echo "validate: building pluginval for Windows into $(realpath --relative-to="$root" "$pv")"
        local start=$SECONDS
        rm -rf "$pv/src" "$pv/build" "$pv/stamp"
        cp -r "$pluginval_src/src" "$pv/src"
        chmod -R u+w "$pv/src"
        # juce_graphics reads PNG and JPEG through the system's libraries, which a
        # MinGW link needs named: every link of the build takes them.
        { VST2_SDK_DIR="$pv/vst2-sdk" cmake -S "$pv/src" -B "$pv/build" -G Ninja \
              --toolchain "$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
              -DPLUGINVAL_FETCH_JUCE=OFF -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
              "-DCMAKE_CXX_FLAGS=-isystem $deps/include" \
              "-DCMAKE_CXX_STANDARD_LIBRARIES=$deps/lib/libpng16.a $deps/lib/libjpeg.a $zlib" \
            && cmake --build "$pv/build" --parallel "$jobs"; } > "$pv/build.log" 2>&1 \
            || { tail -n 30 "$pv/build.log"; echo "validate: pluginval for Windows did not build (log: $pv/build.log)" >&2; exit 1; }
        cp "$pv/build/pluginval_artefacts/Release/pluginval.exe" "$pv/pluginval.exe"
        echo "$stamp" > "$pv/stamp"
        echo "validate: pluginval for Windows built in $((SECONDS - start)) s"
    fi

    export WINEPREFIX="$build/wine" HOME="$build/wine-home" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$HOME"
    local wineserver
    wineserver=$(dirname "$wine")/wineserver
    "$wine" wineboot --init > /dev/null 2>&1
    # Each run starts a Wine session of its own, on the display (see
    # tests/windows/installer-roundtrip.sh).
    "$wineserver" -w

    local failures=0 format seed plugin log start status
    for format in "${formats[@]}"; do
        case "$format" in
            vst3) plugin="Z:$artefacts/VST3/Dalvune TQ5190.vst3" ;;
            vst2) plugin="Z:$artefacts/VST/Dalvune TQ5190.dll" ;;
            lv2) echo "validate: the Windows build has no LV2" >&2; failures=$((failures + 1)); continue ;;
        esac

        for seed in "${seeds[@]}"; do
            log="$logs/windows-$format-seed-$seed.log"
            start=$SECONDS
            status=0
            # A crash under Wine calls up its debugger, which may wait: a bound on the run.
            with_display timeout 1800 "$wine" "$pv/pluginval.exe" "${pluginval_options[@]}" --random-seed "$seed" \
                --validate "$plugin" > "$log" 2>&1 || status=$?
            "$wineserver" -k 2> /dev/null || true
            if [ $status -eq 0 ] && grep -q '^!!!' "$log"; then status=1; fi
            report "windows $format seed $seed" "$status" $((SECONDS - start)) "$log"
            [ "$status" -eq 0 ] || failures=$((failures + 1))
        done
    done

    return $failures
}

mkdir -p "$logs"
home=""
status=0
if [ $windows -eq 1 ]; then
    validate_windows || status=$?
else
    validate_linux || status=$?
fi

if [ $status -ne 0 ]; then
    echo "validate: $status run(s) failed" >&2
    exit 1
fi
echo "validate: every run passed"
