#!/usr/bin/env bash
# Installs for one user with scripts/install.sh into a scratch prefix, checks every
# file against the build and loads the installed plug-ins and renderer; checks what
# FILE > User Manual opens, for that user and for another; installs again over it;
# then uninstalls from the record alone and checks that nothing of ours is left and
# nothing else was touched, even where the record names paths outside the prefix.
# Last, installs for every user (--system) into another scratch prefix, checks the
# manual there and what the menu opens, and uninstalls.
set -euo pipefail
source "$(dirname "$0")/checks.sh"

install_sh="$DALVUNE_SOURCE_DIR/scripts/install.sh"
build=$DALVUNE_BUILD_DIR
cache="$build/CMakeCache.txt"

tmp=$(mktemp -d)
layout_before=$(sed -n 's/^DALVUNE_INSTALL_LAYOUT:[A-Z]*=//p' "$cache")

# The install reconfigures the build folder for the user layout: it gets back the
# layout it had.
cleanup()
{
    if [ "$(sed -n 's/^DALVUNE_INSTALL_LAYOUT:[A-Z]*=//p' "$cache")" != "$layout_before" ]; then
        cmake -S "$DALVUNE_SOURCE_DIR" -B "$build" "-DDALVUNE_INSTALL_LAYOUT=$layout_before" > /dev/null
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

# A space in the prefix: every path the script and the menu entry handle must survive it.
home="$tmp/home"
prefix="$tmp/install root"
outside="$tmp/outside"
mkdir -p "$home" "$prefix" "$outside"

# Other software's files in the shared folders, and files outside the prefix.
others=("$prefix/.vst3/Other.vst3/Contents/other.so" "$prefix/.local/bin/other-tool"
        "$prefix/.local/share/applications/other.desktop" "$prefix/.local/share/doc/other/copyright")
for f in "${others[@]}" "$outside/victim" "$outside/linked-victim"; do
    mkdir -p "$(dirname "$f")"
    echo "not ours" > "$f"
done

# The prefix stands for the home: its desktop moved the documents folder, as the XDG
# user folders let it, and the editor looks there.
documents="$prefix/Docs here"
mkdir -p "$documents"
user_dirs="$prefix/.config/user-dirs.dirs"
mkdir -p "$(dirname "$user_dirs")"
printf '# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_DOCUMENTS_DIR="$HOME/Docs here"\n' > "$user_dirs"
others+=("$user_dirs")

echo "== options"
if out=$(bash "$install_sh" --frobnicate 2>&1); then
    fail "install.sh accepted an unknown option"
fi
grep -q "unknown option: --frobnicate" <<< "$out" || fail "install.sh did not name the unknown option: $out"

echo "== install"
HOME="$home" bash "$install_sh" --build-dir "$build" --prefix "$prefix"

check_tree "$prefix" .vst3 .lv2 .vst .local/bin .local/share "\"$prefix/.local/bin/dalvune-tq5190\""
check_clap "$prefix" .clap

record="$prefix/.local/share/dalvune-tq5190/install-manifest.txt"
if [ ! -f "$record" ]; then
    fail "no record at $record"
else
    # The record lists exactly the files that are there, itself included.
    listed=$(sort "$record")
    present=$(find "$prefix" \( -type f -o -type l \) | grep -vxF -f <(printf '%s\n' "${others[@]}") | sort)
    [ "$listed" = "$present" ] || fail "the record and the installed files differ: $(diff <(echo "$listed") <(echo "$present") | head -n 5)"
    grep -qxF "$record" "$record" || fail "the record does not list itself"
fi

echo "== the installed plug-ins and renderer"
load_plugins "$prefix/.vst3/Dalvune TQ5190.vst3" "$prefix/.lv2" "$prefix/.vst/libDalvune TQ5190.so"
load_clap "$prefix/.clap/Dalvune TQ5190.clap"
run_renderer "$prefix/.local/bin/dalvune-render"

echo "== the user manual"
manual="$documents/Ostrel/User Manuals/DalvuneTQ5190 Manual.pdf"
in_bundle="$prefix/.vst3/Dalvune TQ5190.vst3/Contents/Resources/DalvuneTQ5190 Manual.pdf"
same_file "$DALVUNE_BUILT_MANUAL" "$manual"
same_file "$DALVUNE_BUILT_MANUAL" "$in_bundle"
grep -qxF "$manual" "$record" || fail "the record does not list the manual $manual"
vst3_binary="$prefix/.vst3/Dalvune TQ5190.vst3/Contents/$(uname -m)-linux/Dalvune TQ5190.so"
lv2_binary="$prefix/.lv2/Dalvune TQ5190.lv2/libDalvune TQ5190.so"
for binary in "$vst3_binary" "$lv2_binary" "$prefix/.vst/libDalvune TQ5190.so" "$prefix/.local/bin/dalvune-tq5190"; do
    [ -f "$binary" ] || fail "no installed binary $binary"
    manual_opens "$prefix" "$binary" "$manual"
done
# Another user, whose documents folder has none: the VST3 opens its bundle's copy; the
# LV2 of this user's install has no copy beside it, and the menu names the designed place.
second="$tmp/second user"
mkdir -p "$second"
manual_opens "$second" "$vst3_binary" "$in_bundle"
manual_missing "$second" "$lv2_binary"

echo "== install again, over an install with a file this one no longer has"
stale="$prefix/.local/share/dalvune-tq5190/presets/Factory/Rooms/Old Name.otqp"
echo "old" > "$stale"
echo "$stale" >> "$record"
HOME="$home" bash "$install_sh" --build-dir "$build" --prefix "$prefix"
[ ! -e "$stale" ] || fail "the second install left the previous install's $stale"
[ -f "$prefix/.local/share/dalvune-tq5190/presets/Factory/Rooms/Drum Room.otqp" ] || fail "the second install lost a preset"

echo "== uninstall, without a build folder, from a record that also names paths outside the prefix"
ln -s "$outside" "$prefix/link-outside"
{
    echo "$outside/victim"
    echo "$prefix/../outside/victim"
    echo "$prefix/link-outside/linked-victim"
} >> "$record"
HOME="$home" bash "$install_sh" --uninstall --build-dir "$tmp/no-build" --prefix "$prefix"
rm "$prefix/link-outside"

[ -f "$outside/victim" ] && [ -f "$outside/linked-victim" ] || fail "the uninstall removed files outside the prefix"
for f in "${others[@]}"; do
    [ -f "$f" ] || fail "the uninstall removed another program's $f"
done

left=$(find "$prefix" \( -type f -o -type l \) | grep -vxF -f <(printf '%s\n' "${others[@]}") || true)
[ -z "$left" ] || fail "files left after the uninstall: $left"
[ -d "$documents" ] || fail "the uninstall removed the documents folder"

# Only the shared folders (and those above them, and the other programs') may stay.
shared=(.vst3 .lv2 .vst .clap .local .local/bin .local/share .local/share/applications .local/share/icons
        .local/share/icons/hicolor .local/share/icons/hicolor/256x256 .local/share/icons/hicolor/256x256/apps
        .local/share/doc .vst3/Other.vst3 .vst3/Other.vst3/Contents .local/share/doc/other .config "Docs here")
folders=(.vst3 .lv2 .vst .local/bin .local/share/applications .local/share/icons/hicolor/256x256/apps)
[ -z "${DALVUNE_BUILT_CLAP:-}" ] || folders+=(.clap)
for folder in "${folders[@]}"; do
    [ -d "$prefix/$folder" ] || fail "the uninstall removed the shared folder $folder"
done
left=$(cd "$prefix" && find . -mindepth 1 -type d | sed 's|^\./||' | grep -vxF -f <(printf '%s\n' "${shared[@]}") || true)
[ -z "$left" ] || fail "folders left after the uninstall: $left"

[ -z "$(ls -A "$home")" ] || fail "the install or uninstall wrote into HOME although given a prefix: $(ls -A "$home")"

echo "== uninstall again"
if out=$(HOME="$home" bash "$install_sh" --uninstall --prefix "$prefix" 2>&1); then
    fail "a second uninstall succeeded with nothing recorded"
fi
grep -q "nothing recorded" <<< "$out" || fail "the second uninstall did not say why it failed: $out"

echo "== install for every user (--system), into another scratch prefix"
system="$tmp/system root"
HOME="$home" bash "$install_sh" --system --build-dir "$build" --prefix "$system"
system_docs="$system/share/doc/dalvune-tq5190/DalvuneTQ5190 Manual.pdf"
system_bundle="$system/lib/vst3/Dalvune TQ5190.vst3/Contents/Resources/DalvuneTQ5190 Manual.pdf"
same_file "$DALVUNE_BUILT_MANUAL" "$system_docs"
same_file "$DALVUNE_BUILT_MANUAL" "$system_bundle"
grep -qxF "$system_docs" "$system/share/dalvune-tq5190/install-manifest.txt" || fail "the system record does not list $system_docs"
[ -z "$(find "$system" -path '*/User Manuals/*')" ] || fail "the system install wrote into a documents folder"

# Any user, the documents folder empty: the VST3 its bundle's copy, every other format
# the system's documentation folder of the tree.
user="$tmp/any user"
mkdir -p "$user"
manual_opens "$user" "$system/lib/vst3/Dalvune TQ5190.vst3/Contents/$(uname -m)-linux/Dalvune TQ5190.so" "$system_bundle"
for binary in "$system/lib/lv2/Dalvune TQ5190.lv2/libDalvune TQ5190.so" "$system/lib/vst/libDalvune TQ5190.so" \
    "$system/bin/dalvune-tq5190"; do
    manual_opens "$user" "$binary" "$system_docs"
done

HOME="$home" bash "$install_sh" --system --uninstall --prefix "$system"
[ ! -e "$system_docs" ] && [ ! -e "$system_bundle" ] || fail "the system uninstall left the manual"
[ -z "$(find "$system" -type f)" ] || fail "files left after the system uninstall: $(find "$system" -type f | head -n 3)"
[ -z "$(ls -A "$home")" ] || fail "the system install or uninstall wrote into HOME: $(ls -A "$home")"
[ -z "$(ls -A "$user")" ] || fail "a lookup wrote into the user's home: $(ls -A "$user")"

finish
