#!/usr/bin/env bash
# Installs what the project needs from Debian 12's archive, and any further packages
# named as arguments (scripts/build-windows.sh names its cross compiler). Costs
# seconds when everything is already there: apt is only asked for what is missing.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    juce-modules-source fst-dev lv2-dev lilv-utils liblilv-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxext-dev libxtst-dev libflac-dev libvorbis-dev libogg-dev
    libgtest-dev googletest libbenchmark-dev
    clang libclang-rt-14-dev clang-format
    xvfb xauth fonts-dejavu-core
    # The Debian package: cpack finds the binaries with file and their Depends with
    # dpkg-shlibdeps; the install tests validate the menu entry.
    dpkg-dev file desktop-file-utils
    # The manual page made from the renderer's --help, and Debian's package checker.
    help2man lintian
    # The user manual: Markdown to HTML, HTML to PDF, and the PDF's checks (pdfinfo,
    # pdftotext).
    pandoc weasyprint poppler-utils fonts-dejavu-extra
    # A real CLAP host's plug-in scanner for the CLAP's tests.
    qtractor
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
