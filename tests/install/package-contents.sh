#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh, checks its control fields and
# its file list (everything in the system layout under /usr, nothing else, owned by
# root), unpacks it and loads the plug-ins and the renderer from the unpacked tree.
set -euo pipefail
source "$(dirname "$0")/checks.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "== build the package"
deb=$(bash "$DALVUNE_SOURCE_DIR/scripts/package.sh" --build-dir "$DALVUNE_BUILD_DIR" | tail -n 1)
echo "$deb"
[ -f "$deb" ] || { fail "scripts/package.sh made no package"; finish; }

arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "dalvune-tq5190_${DALVUNE_VERSION}_$arch.deb" ] || fail "the package's file name: $(basename "$deb")"

echo "== control fields"
dpkg-deb --info "$deb"

field()
{
    dpkg-deb --field "$deb" "$1"
}

[ "$(field Package)" = "dalvune-tq5190" ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$DALVUNE_VERSION" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = "sound" ] || fail "Section: $(field Section)"
[ "$(field Homepage)" = "https://ostrel.audio" ] || fail "Homepage: $(field Homepage)"
[[ "$(field Maintainer)" == Ostrel* ]] || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"

# Worked out from the binaries (the C and C++ libraries at least), with Xlib, which
# JUCE opens only at run time.
depends=$(field Depends)
depended=$(tr ',' '\n' <<< "$depends" | sed -E 's/^ +//; s/[ (].*$//')
for library in libc6 libstdc++6 libx11-6; do
    grep -qxF "$library" <<< "$depended" || fail "Depends has no $library: $depends"
done

echo "== lintian"
# Debian's own checker: no error and no warning (an override, if ever, says why).
if ! report=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1); then
    fail "lintian reports errors or warnings"
fi
grep -v 'running with root privileges' <<< "$report" || true

echo "== contents"
# Mode, owner, size, date, time, then the path (which may hold spaces).
listing=$(dpkg-deb --contents "$deb")
paths=$(sed -E 's/^([^ ]+ +){5}//' <<< "$listing")

vst3_binary="./usr/lib/vst3/Dalvune TQ5190.vst3/Contents/$(uname -m)-linux/Dalvune TQ5190.so"
for path in "$vst3_binary" \
    "./usr/lib/lv2/Dalvune TQ5190.lv2/manifest.ttl" \
    "./usr/lib/lv2/Dalvune TQ5190.lv2/dsp.ttl" \
    "./usr/lib/lv2/Dalvune TQ5190.lv2/libDalvune TQ5190.so" \
    "./usr/lib/vst/libDalvune TQ5190.so" \
    ./usr/bin/dalvune-render \
    ./usr/bin/dalvune-tq5190 \
    "./usr/share/dalvune-tq5190/presets/Factory/Rooms/Drum Room.otqp" \
    "./usr/share/dalvune-tq5190/presets/Factory/Shimmer/Pad Shimmer.otqp" \
    ./usr/share/doc/dalvune-tq5190/copyright \
    ./usr/share/doc/dalvune-tq5190/changelog.gz \
    "./usr/share/doc/dalvune-tq5190/DalvuneTQ5190 Manual.pdf" \
    "./usr/lib/vst3/Dalvune TQ5190.vst3/Contents/Resources/DalvuneTQ5190 Manual.pdf" \
    ./usr/share/man/man1/dalvune-render.1.gz \
    ./usr/share/man/man1/dalvune-tq5190.1.gz \
    ./usr/share/metainfo/com.ostrel.DalvuneTQ5190.metainfo.xml \
    ./usr/share/applications/dalvune-tq5190.desktop \
    ./usr/share/icons/hicolor/256x256/apps/dalvune-tq5190.png; do
    grep -qxF "$path" <<< "$paths" || fail "the package lacks $path"
done

if [ -n "${DALVUNE_BUILT_CLAP:-}" ]; then
    grep -qxF "./usr/lib/clap/Dalvune TQ5190.clap" <<< "$paths" || fail "the package lacks ./usr/lib/clap/Dalvune TQ5190.clap"
fi

# Nothing else: no test or benchmark program, no install record, no user-layout folder.
unexpected=$(grep -v '/$' <<< "$paths" | grep -Ev '^\./usr/(lib/(vst3/Dalvune TQ5190\.vst3|lv2/Dalvune TQ5190\.lv2)/|lib/vst/libDalvune TQ5190\.so$|lib/clap/Dalvune TQ5190\.clap$|bin/dalvune-(render|tq5190)$|share/dalvune-tq5190/presets/Factory/[^/]+/[^/]+\.otqp$|share/doc/dalvune-tq5190/(copyright|changelog\.gz|DalvuneTQ5190 Manual\.pdf)$|share/man/man1/dalvune-(render|tq5190)\.1\.gz$|share/metainfo/com\.ostrel\.DalvuneTQ5190\.metainfo\.xml$|share/applications/dalvune-tq5190\.desktop$|share/icons/hicolor/256x256/apps/dalvune-tq5190\.png$)' || true)
[ -z "$unexpected" ] || fail "the package holds files it should not: $unexpected"

# dpkg installs files with the owner and mode the package gives them.
not_root=$(awk '$2 != "root/root"' <<< "$listing")
[ -z "$not_root" ] || fail "entries not owned by root: $not_root"
for program in ./usr/bin/dalvune-render ./usr/bin/dalvune-tq5190; do
    grep -qE "^-rwxr-xr-x .* $program$" <<< "$listing" || fail "$program is not mode 755: $(grep -F "$program" <<< "$listing")"
done

echo "== unpacked"
dpkg-deb -x "$deb" "$tmp/root"

# The package ships its binaries stripped: compare with stripped copies of the build's.
mkdir -p "$tmp/built"
cp -R "$DALVUNE_BUILT_VST3" "$DALVUNE_BUILT_LV2" "$DALVUNE_BUILT_VST2" "$tmp/built/"
if [ -n "${DALVUNE_BUILT_CLAP:-}" ]; then
    cp "$DALVUNE_BUILT_CLAP" "$tmp/built/"
    DALVUNE_BUILT_CLAP="$tmp/built/$(basename "$DALVUNE_BUILT_CLAP")"
fi
cp "$DALVUNE_BUILT_STANDALONE" "$tmp/built/standalone"
DALVUNE_BUILT_VST3="$tmp/built/$(basename "$DALVUNE_BUILT_VST3")"
DALVUNE_BUILT_LV2="$tmp/built/$(basename "$DALVUNE_BUILT_LV2")"
DALVUNE_BUILT_VST2="$tmp/built/$(basename "$DALVUNE_BUILT_VST2")"
DALVUNE_BUILT_STANDALONE="$tmp/built/standalone"
source "$DALVUNE_SOURCE_DIR/scripts/install-common.sh"
while IFS= read -r -d '' binary; do
    strip_as_debian "$binary"
done < <(find "$tmp/built" -type f \( -name '*.so' -o -name '*.clap' -o -name standalone \) -print0)
check_tree "$tmp/root" usr/lib/vst3 usr/lib/lv2 usr/lib/vst usr/bin usr/share /usr/bin/dalvune-tq5190
check_clap "$tmp/root" usr/lib/clap
load_plugins "$tmp/root/usr/lib/vst3/Dalvune TQ5190.vst3" "$tmp/root/usr/lib/lv2" "$tmp/root/usr/lib/vst/libDalvune TQ5190.so"
load_clap "$tmp/root/usr/lib/clap/Dalvune TQ5190.clap"
run_renderer "$tmp/root/usr/bin/dalvune-render"

echo "== the user manual"
# Installed for every user, so in no one's documents folder: the VST3 opens its
# bundle's copy, the other formats the one in the documentation folder.
docs_manual="$tmp/root/usr/share/doc/dalvune-tq5190/DalvuneTQ5190 Manual.pdf"
bundle_manual="$tmp/root/usr/lib/vst3/Dalvune TQ5190.vst3/Contents/Resources/DalvuneTQ5190 Manual.pdf"
mkdir -p "$tmp/user"
manual_opens "$tmp/user" "$tmp/root/usr/lib/vst3/Dalvune TQ5190.vst3/Contents/$(uname -m)-linux/Dalvune TQ5190.so" "$bundle_manual"
for binary in "$tmp/root/usr/lib/lv2/Dalvune TQ5190.lv2/libDalvune TQ5190.so" "$tmp/root/usr/lib/vst/libDalvune TQ5190.so" \
    "$tmp/root/usr/bin/dalvune-tq5190"; do
    manual_opens "$tmp/user" "$binary" "$docs_manual"
done
grep -qE '^-rw-r--r-- .* \./usr/share/doc/dalvune-tq5190/DalvuneTQ5190 Manual\.pdf$' <<< "$listing" \
    || fail "the manual is not mode 644: $(grep -F 'Manual.pdf' <<< "$listing")"

# One version everywhere: the package's, the renderer's and its manual page's.
version_line=$("$tmp/root/usr/bin/dalvune-render" --version | head -n 1)
[ "$version_line" = "dalvune-render (Dalvune TQ5190) $DALVUNE_VERSION" ] || fail "dalvune-render --version: $version_line"
zcat "$tmp/root/usr/share/man/man1/dalvune-render.1.gz" | grep -qF 'save\-preset' || fail "the renderer's manual page lacks its options"
zcat "$tmp/root/usr/share/doc/dalvune-tq5190/changelog.gz" | head -n 1 | grep -qF "($DALVUNE_VERSION)" \
    || fail "the changelog's last entry is not version $DALVUNE_VERSION"

finish
