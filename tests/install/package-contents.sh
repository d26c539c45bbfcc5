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
    ./usr/share/applications/dalvune-tq5190.desktop \
    ./usr/share/icons/hicolor/256x256/apps/dalvune-tq5190.png; do
    grep -qxF "$path" <<< "$paths" || fail "the package lacks $path"
done

# Nothing else: no test or benchmark program, no install record, no user-layout folder.
unexpected=$(grep -v '/$' <<< "$paths" | grep -Ev '^\./usr/(lib/(vst3/Dalvune TQ5190\.vst3|lv2/Dalvune TQ5190\.lv2)/|lib/vst/libDalvune TQ5190\.so$|bin/dalvune-(render|tq5190)$|share/dalvune-tq5190/presets/Factory/[^/]+/[^/]+\.otqp$|share/doc/dalvune-tq5190/copyright$|share/applications/dalvune-tq5190\.desktop$|share/icons/hicolor/256x256/apps/dalvune-tq5190\.png$)' || true)
[ -z "$unexpected" ] || fail "the package holds files it should not: $unexpected"

# dpkg installs files with the owner and mode the package gives them.
not_root=$(awk '$2 != "root/root"' <<< "$listing")
[ -z "$not_root" ] || fail "entries not owned by root: $not_root"
for program in ./usr/bin/dalvune-render ./usr/bin/dalvune-tq5190; do
    grep -qE "^-rwxr-xr-x .* $program$" <<< "$listing" || fail "$program is not mode 755: $(grep -F "$program" <<< "$listing")"
done

echo "== unpacked"
dpkg-deb -x "$deb" "$tmp/root"
check_tree "$tmp/root" usr/lib/vst3 usr/lib/lv2 usr/lib/vst usr/bin usr/share /usr/bin/dalvune-tq5190
load_plugins "$tmp/root/usr/lib/vst3/Dalvune TQ5190.vst3" "$tmp/root/usr/lib/lv2" "$tmp/root/usr/lib/vst/libDalvune TQ5190.so"
run_renderer "$tmp/root/usr/bin/dalvune-render"

finish
