#!/usr/bin/env bash
# Cross-builds the Windows x64 outputs into build-windows/ with Debian's MinGW-w64:
# dalvune-render.exe first, then the VST3 bundle, the VST2 DLL, the CLAP and the Standalone,
# then the Windows test programs; runs the Windows tests under Wine and makes the
# release zip.
#
#   scripts/build-windows.sh [target ...]    (default: all of them, renderer first)
#
# Targets: dalvune-render DalvuneTQ5190_VST3 dalvune_manual (the user manual into the
#          VST3 bundle) DalvuneTQ5190_VST DalvuneTQ5190_CLAP DalvuneTQ5190_Standalone
#          dalvune_windows_host_tests dalvune_windows_vst2_host_tests dalvune_windows_clap_host_tests
#          dalvune_windows_unit_tests dalvune_windows_renderer_tests
#
# The static MinGW builds of libpng and libjpeg that Debian lacks are made once from
# Debian's source packages into build-windows/deps/ (or $DALVUNE_WINDOWS_DEPS_DIR, a
# folder CI can keep between runs) and reused while their versions stay the same.
# The Windows build reads and writes WAV and AIFF only (no FLAC, no Ogg Vorbis).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build="$root/build-windows"
deps="${DALVUNE_WINDOWS_DEPS_DIR:-$build/deps}"
prefix="$deps/prefix"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
juce_dir=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5
jobs=$(nproc 2>/dev/null || echo 2)

targets=("$@")
run_tests=0
if [ ${#targets[@]} -eq 0 ]; then
    run_tests=1
    targets=(dalvune-render DalvuneTQ5190_VST3 dalvune_manual DalvuneTQ5190_VST DalvuneTQ5190_CLAP DalvuneTQ5190_Standalone
             dalvune_windows_host_tests dalvune_windows_vst2_host_tests dalvune_windows_clap_host_tests
             dalvune_windows_unit_tests dalvune_windows_renderer_tests)
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

# What the cross build needs beyond the Linux build's packages (which bring JUCE, the
# fst headers and GoogleTest's sources): the POSIX-threads flavour of the cross
# compiler, zlib for MinGW, dpkg-source to unpack the source packages of libpng and
# libjpeg-turbo, Wine to run the Windows tests, and NSIS for the installer.
bash "$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev wine64 nsis

# apt-get source needs deb-src entries; Debian's images often carry only deb lines.
ensure_deb_src() {
    if apt-cache showsrc libpng1.6 2>/dev/null | grep '^Version:' > /dev/null; then
        return
    fi
    echo "Adding Debian's source archive to apt (/etc/apt/sources.list.d/dalvune-deb-src.sources)" >&2
    $sudo tee /etc/apt/sources.list.d/dalvune-deb-src.sources > /dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    $sudo apt-get update -qq >&2
}

# Unpacks Debian's source package $1 (upstream code with Debian's patches) into
# $deps/src/$1 and prints the version taken. Versions are tried newest first: a
# mirror may list a security update's source before it carries the files.
fetch_source() {
    local package=$1 version
    ensure_deb_src
    mkdir -p "$deps/download"
    for version in $(apt-cache showsrc "$package" | awk '/^Version:/ { print $2 }' | sort -r -V); do
        rm -rf "$deps/download/$package" "$deps/src/$package"
        mkdir -p "$deps/download/$package" "$deps/src"
        if (cd "$deps/download/$package" && apt-get source -qq --download-only "$package=$version" > /dev/null 2>&1); then
            dpkg-source --no-check -x "$deps/download/$package/"*.dsc "$deps/src/$package" > /dev/null
            rm -rf "$deps/download/$package"
            echo "$version"
            return
        fi
    done
    echo "build-windows: no source of $package could be downloaded" >&2
    exit 1
}

deps_cmake() {
    cmake -G "Unix Makefiles" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_INSTALL_PREFIX="$prefix" "$@" > /dev/null
}

# libpng: the static library and its headers, nothing else.
build_libpng() {
    local version
    version=$(fetch_source libpng1.6)
    rm -rf "$deps/build/libpng"
    deps_cmake -S "$deps/src/libpng1.6" -B "$deps/build/libpng" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF
    cmake --build "$deps/build/libpng" --parallel "$jobs" > /dev/null
    cmake --install "$deps/build/libpng" > /dev/null
    echo "$version" > "$prefix/libpng.version"
}

# libjpeg-turbo: only the libjpeg static library (no TurboJPEG, no tools), and
# without its SIMD code, which would need nasm: nothing here reads a JPEG, the
# library is linked only because juce_graphics always compiles its JPEG loader.
build_libjpeg() {
    local version
    version=$(fetch_source libjpeg-turbo)
    rm -rf "$deps/build/libjpeg"
    deps_cmake -S "$deps/src/libjpeg-turbo" -B "$deps/build/libjpeg" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    cmake --build "$deps/build/libjpeg" --target jpeg-static --parallel "$jobs" > /dev/null
    mkdir -p "$prefix/include" "$prefix/lib"
    cp "$deps/build/libjpeg/libjpeg.a" "$prefix/lib/"
    # jpegint.h too, as Debian's libjpeg62-turbo-dev ships it: JUCE's loader asks
    # for JPEG_INTERNALS.
    cp "$deps/build/libjpeg/jconfig.h" "$deps/src/libjpeg-turbo/"{jpeglib.h,jmorecfg.h,jerror.h,jpegint.h} "$prefix/include/"
    # JUCE includes jpeglib.h inside a namespace of its own, after windows.h, and
    # then names that namespace's 'boolean'. The Windows jconfig.h declares it only
    # when rpcndr.h has not done so globally, so the namespace would have none: we
    # let it always declare it. Same type (unsigned char), so the library agrees.
    sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1 /* always: see scripts/build-windows.sh */|' "$prefix/include/jconfig.h"
    grep -q '^#if 1 /\* always' "$prefix/include/jconfig.h" # stops here if a new jconfig.h reads otherwise
    echo "$version" > "$prefix/libjpeg.version"
}

# A cached library is kept while Debian still lists the version it was built from
# (a security update that changes it makes the script build it again), and kept as
# it is where apt has no source entries to compare with.
up_to_date() {
    local package=$1 stamp=$2 listed
    [ -f "$prefix/$stamp" ] || return 1
    listed=$(apt-cache showsrc "$package" 2>/dev/null | awk '/^Version:/ { print $2 }')
    [ -z "$listed" ] || grep -qxF "$(cat "$prefix/$stamp")" <<< "$listed"
}

# GoogleTest for the host tests that run under Wine, from Debian's own sources of it
# (googletest, installed with the Linux build's packages).
build_gtest() {
    rm -rf "$deps/build/gtest"
    deps_cmake -S /usr/src/googletest -B "$deps/build/gtest" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON
    cmake --build "$deps/build/gtest" --parallel "$jobs" > /dev/null
    cmake --install "$deps/build/gtest" > /dev/null
    dpkg-query -W -f='${Version}' googletest > "$prefix/gtest.version"
}

start=$(date +%s)
[ -f "$prefix/gtest.version" ] && [ "$(cat "$prefix/gtest.version")" = "$(dpkg-query -W -f='${Version}' googletest)" ] \
    || { echo "Building GoogleTest for MinGW into $prefix"; build_gtest; }
up_to_date libpng1.6 libpng.version || { echo "Building libpng for MinGW into $prefix"; build_libpng; }
up_to_date libjpeg-turbo libjpeg.version || { echo "Building libjpeg for MinGW into $prefix"; build_libjpeg; }
echo "Libraries for MinGW: libpng $(cat "$prefix/libpng.version"), libjpeg-turbo $(cat "$prefix/libjpeg.version") ($(($(date +%s) - start)) s)"

# The tests comparing the two builds (renders, presets, the Standalone's window) take
# the Linux build's renderer and window test program from build/, when it has been
# configured: those two are brought up to date first.
linux_build=""
if [ -f "$root/build/CMakeCache.txt" ]; then
    linux_build="$root/build"
    cmake --build "$linux_build" --target dalvune-render dalvune_wine_standalone_tests --parallel "$jobs" > /dev/null
fi

# The user manual is the Linux build's (its pictures are the Linux editor's and
# renderer's, the same panel and the same sound): the VST3 bundle, the zip and the
# installer carry it. DALVUNE_MANUAL_PDF names a PDF made elsewhere; otherwise the
# Linux build in build/ makes it, configured here first when it never was.
manual=${DALVUNE_MANUAL_PDF:-}
if [ -z "$manual" ]; then
    if [ -z "$linux_build" ]; then
        DALVUNE_BUILD_TARGETS=dalvune_manual bash "$root/scripts/build.sh"
    else
        cmake --build "$root/build" --target dalvune_manual --parallel "$jobs" > /dev/null
    fi
    manual="$root/build/manual/DalvuneTQ5190 Manual.pdf"
fi
[ -f "$manual" ] || { echo "build-windows: no user manual at $manual" >&2; exit 1; }

# JUCE_DIR: find_package() searches the MinGW tree only (as it must for libraries),
# while Debian's JUCE package, with its juceaide for the build machine, lives in
# the host's /usr/lib.
# The CLAP's dependencies, as scripts/build.sh finds them.
clap_sources=()
if [ -d "$root/../shared/vendor/clap-juce-extensions" ]; then
    clap_sources=(-DDALVUNE_CLAP_VENDOR_DIR="$(cd "$root/../shared/vendor" && pwd)")
fi

cmake -S "$root" -B "$build" --toolchain "$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DDALVUNE_WERROR="${DALVUNE_WERROR:-OFF}" "${clap_sources[@]}" \
      -DJUCE_DIR="$juce_dir" \
      -DDALVUNE_WINDOWS_DEPS="$prefix" \
      -DDALVUNE_BUILD_TESTS=ON \
      -DDALVUNE_LINUX_BUILD_DIR="$linux_build" \
      -DDALVUNE_MANUAL_PDF="$manual" > "$build-configure.log" 2>&1 || { cat "$build-configure.log"; exit 1; }
rm -f "$build-configure.log"

for target in "${targets[@]}"; do
    target_start=$(date +%s)
    cmake --build "$build" --target "$target" --parallel "$jobs"
    echo "build-windows: $target built in $(($(date +%s) - target_start)) s"
done

# A host on a user's machine has nothing beside the plug-in but Windows itself: any
# DLL imported that is not part of Windows (MinGW's runtime, zlib1, libpng) is a fault.
artefacts="$build/DalvuneTQ5190_artefacts/Release"
status=0
while IFS= read -r -d '' binary; do
    imports=$(x86_64-w64-mingw32-objdump -p "$binary" | awk '/DLL Name:/ { print $3 }' | sort -u)
    foreign=$(grep -i -E '^(lib|zlib|mingw)' <<< "$imports" || true)
    echo "$(realpath --relative-to="$root" "$binary"): imports $(tr '\n' ' ' <<< "$imports")"
    if [ -n "$foreign" ]; then
        echo "build-windows: $binary imports non-system DLLs: $foreign" >&2
        status=1
    fi
done < <(find "$build/renderer" "$artefacts" \( -name '*.exe' -o -name '*.dll' -o -name '*.vst3' -o -name '*.clap' \) -type f -print0 2>/dev/null)
[ $status -eq 0 ] || exit $status

# The Windows tests under Wine (installed above), in the tests' own Wine prefix and on
# a virtual display when there is none; after a full build only, which builds them.
if [ $run_tests -eq 1 ]; then
    grep -q '^DALVUNE_WINE:FILEPATH=/' "$build/CMakeCache.txt" \
        || { echo "build-windows: no Wine found to run the Windows tests" >&2; exit 1; }
    (cd "$build" && ctest -L windows --output-on-failure)
fi

# The release zip, when all five outputs were built: stripped copies (a third of the
# size; nothing here needs symbols), the factory presets and a read-me saying where
# each part goes, with Windows line endings so that Notepad shows its lines.
for part in "$build/renderer/dalvune-render.exe" "$artefacts/VST3/Dalvune TQ5190.vst3" \
            "$artefacts/VST/Dalvune TQ5190.dll" "$artefacts/CLAP/Dalvune TQ5190.clap" \
            "$artefacts/Standalone/Dalvune TQ5190.exe"; do
    [ -e "$part" ] || { echo "build-windows: no zip without $(basename "$part")"; exit 0; }
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name="DalvuneTQ5190-$version-win64"
stage="$build/zip/$name"
rm -rf "$build/zip"
mkdir -p "$stage/VST2" "$stage/VST3" "$stage/CLAP" "$stage/Presets"
cp -R "$artefacts/VST3/Dalvune TQ5190.vst3" "$stage/VST3/"
cp "$artefacts/CLAP/Dalvune TQ5190.clap" "$stage/CLAP/"
cp "$artefacts/VST/Dalvune TQ5190.dll" "$stage/VST2/"
cp "$artefacts/Standalone/Dalvune TQ5190.exe" "$build/renderer/dalvune-render.exe" "$stage/"
# The manual beside the Standalone, and in the bundle whichever targets were built.
cp "$manual" "$stage/"
mkdir -p "$stage/VST3/Dalvune TQ5190.vst3/Contents/Resources"
cp "$manual" "$stage/VST3/Dalvune TQ5190.vst3/Contents/Resources/"
cp -R "$root/Resources/Presets/Factory" "$stage/Presets/"
find "$stage" \( -name '*.exe' -o -name '*.dll' -o -name '*.vst3' -o -name '*.clap' \) -type f -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "$root/Resources/Windows/ReadMe.txt" > "$stage/READ ME.txt"
# The licence's full text as Debian keeps it (base-files), so the repository needs no copy.
sed -e 's/$/\r/' /usr/share/common-licenses/GPL-3 > "$stage/GPL-3.txt"
rm -f "$build/$name.zip"
(cd "$build/zip" && cmake -E tar cf "$build/$name.zip" --format=zip "$name")
echo "build-windows: $(realpath --relative-to="$root" "$build/$name.zip") ($(du -h "$build/$name.zip" | cut -f1))"
listing=$(cmake -E tar tf "$build/$name.zip")
for inside in "$name/DalvuneTQ5190 Manual.pdf" "$name/VST3/Dalvune TQ5190.vst3/Contents/Resources/DalvuneTQ5190 Manual.pdf"; do
    grep -qxF "$inside" <<< "$listing" || { echo "build-windows: the zip lacks $inside" >&2; exit 1; }
done

# The installer, from the same files as the zip (NSIS, Debian's nsis package with its
# 64-bit stubs), then its install, load and uninstall round trip under Wine.
setup="$build/$name-setup.exe"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" "$root/Resources/Windows/installer.nsi"
echo "build-windows: $(realpath --relative-to="$root" "$setup") ($(du -h "$setup" | cut -f1))"

if [ $run_tests -eq 1 ]; then
    bash "$root/tests/windows/installer-roundtrip.sh" "$build" "$setup"
fi
