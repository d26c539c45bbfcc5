#!/usr/bin/env bash
# Builds the Debian package, dalvune-tq5190_<version>_<architecture>.deb, in the build
# folder (amd64 from build/, arm64 from the cross build in build-arm64/): the plug-ins, the Standalone (/usr/bin/dalvune-tq5190), dalvune-render, the
# menu entry and icon, the factory presets and the copyright file, all under /usr,
# with its Depends worked out from the binaries (dpkg-shlibdeps).
#
#   bash scripts/package.sh [--build-dir DIR]
#   sudo apt install ./build/dalvune-tq5190_1.0.0_amd64.deb
#   bash scripts/package.sh --build-dir build-arm64     (..._arm64.deb, for 64-bit ARM)
#
# Prints the package's path as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build

while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir)
            [ $# -ge 2 ] && [ -n "$2" ] || { echo "package.sh: --build-dir needs a folder" >&2; exit 2; }
            build=$2
            shift
            ;;
        --build-dir=*) build=${1#--build-dir=} ;;
        -h | --help)
            echo "usage: bash scripts/package.sh [--build-dir DIR]"
            exit 0
            ;;
        *)
            echo "package.sh: unknown option: $1" >&2
            echo "usage: bash scripts/package.sh [--build-dir DIR]" >&2
            exit 2
            ;;
    esac
    shift
done

source scripts/install-common.sh
ensure_built "$build"

# The package holds the system layout whatever the folder was last configured for
# (scripts/install.sh leaves it on the layout of the last install).
use_install_layout "$build" system

# The package's architecture is the one its binaries were built for (a cross build
# names its own in CPackConfig.cmake): dpkg-shlibdeps then reads them with that
# architecture's tools and finds their libraries in its multiarch folders, and they
# are stripped with the build's own strip.
architecture=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
architecture=${architecture:-$(dpkg --print-architecture)}
strip_program=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$build/CMakeCache.txt")
strip_program=${strip_program:-strip}

(cd "$build" && DEB_HOST_ARCH="$architecture" cpack -G DEB) > "$build/package.log" 2>&1 || { cat "$build/package.log"; exit 1; }
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$build/package.log" | tail -n 1)
[ -n "$deb" ] && [ -f "$deb" ] || { cat "$build/package.log"; echo "package.sh: cpack named no package" >&2; exit 1; }

# The package is made again from its own tree, as Debian's tools would have made it:
# the binaries stripped as dh_strip strips them (the build folder keeps them with
# their symbols), and without the maintainer scripts cpack adds to run ldconfig
# whenever a shared object lies below /usr/lib, as the VST2 plug-in does: no program
# links against a plug-in.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb --raw-extract "$deb" "$tree/root"
rm -f "$tree/root/DEBIAN/postinst" "$tree/root/DEBIAN/postrm"
while IFS= read -r -d '' binary; do
    strip_as_debian "$binary"
done < <(find "$tree/root/usr/bin" "$tree/root/usr/lib" -type f \( -path '*/usr/bin/*' -o -name '*.so' -o -name '*.clap' \) -print0)
(cd "$tree/root" && find usr -type f -exec md5sum {} + | sort -k 2 > DEBIAN/md5sums)
sed -i "s/^Installed-Size: .*/Installed-Size: $(du -sk --apparent-size "$tree/root/usr" | cut -f1)/" "$tree/root/DEBIAN/control"
dpkg-deb --root-owner-group --build "$tree/root" "$deb" > /dev/null
echo "$deb"
