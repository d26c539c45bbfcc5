#!/usr/bin/env bash
# The Windows installer under Wine, as a user would run it: a silent install into the
# Windows tests' own prefix; the user manual where FILE > User Manual looks for it (the
# test user's documents folder, beside the Standalone, in the VST3 bundle); the host
# tests loading the installed VST3, VST2 and CLAP; the uninstall entry in the registry;
# a silent uninstall that leaves none of our files behind and keeps a preset the user
# had made.
#
#   bash tests/windows/installer-roundtrip.sh BUILD_WINDOWS_DIR SETUP_EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
setup=$2

source "$here/../install/checks.sh"

export WINEPREFIX="$build/wine" HOME="$build/wine-home" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$HOME"
# The Wine the build found (Debian keeps wine64 out of PATH), and its server.
wine=$(sed -n 's/^DALVUNE_WINE:FILEPATH=//p' "$build/CMakeCache.txt")
[ -x "$wine" ] || { echo "installer-roundtrip: no Wine in $build/CMakeCache.txt" >&2; exit 1; }
wineserver=$(dirname "$wine")/wineserver
"$wine" wineboot --init > /dev/null 2>&1

# Wine's Windows paths and where they are here.
unix() { "$wine" winepath -u "$1" 2> /dev/null | tr -d '\r'; }
win_path() { "$wine" cmd /c "echo $1" 2> /dev/null | tr -d '\r'; }
program_files=$(unix "$(win_path '%ProgramW6432%')")
common_files=$(unix "$(win_path '%CommonProgramW6432%')")
start_menu=$(unix "$(win_path '%ProgramData%')")/Microsoft/Windows/Start\ Menu/Programs
documents=$(unix "$(win_path '%USERPROFILE%')")/Documents

vst3="$common_files/VST3/Dalvune TQ5190.vst3"
vst2="$program_files/VSTPlugins/Dalvune TQ5190.dll"
clap="$common_files/CLAP/Dalvune TQ5190.clap"
apps="$program_files/Ostrel/Dalvune TQ5190"
manuals="$documents/Ostrel/User Manuals"
ours=("$vst3" "$vst2" "$clap" "$apps" "$program_files/Ostrel" "$start_menu/Ostrel" "$manuals")
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\DalvuneTQ5190'

# Reads our uninstall entry into $entry, as reg.exe lists it, or empty when the key is
# absent. Now and then Wine fails to start a program at all ("Application could not be
# started ... ShellExecuteEx failed"), which must not read as an absent key: reg.exe
# either lists the key or says it cannot find it, and anything else is tried again.
read_uninstall_entry()
{
    local attempt answer
    entry=
    for attempt in 1 2 3; do
        answer=$("$wine" reg query "$key" 2>&1 | tr -d '\r' || true)
        if grep -q '^HKEY_LOCAL_MACHINE' <<< "$answer"; then
            entry=$answer
            return 0
        fi
        grep -q 'Unable to find the specified registry key' <<< "$answer" && return 0
        echo "reg.exe did not start (attempt $attempt): $answer" >&2
        "$wineserver" -w
    done
    fail "reg.exe could not be started to read $key"
    entry=unread
}

# Whatever an earlier run left.
for path in "${ours[@]}"; do rm -rf "$path"; done

echo "== a preset of the user's"
preset="$documents/Ostrel/Presets/DalvuneTQ5190/Mine/Kept.otqp"
mkdir -p "$(dirname "$preset")"
cp "$here/../../Resources/Presets/Factory/Halls/Big Hall.otqp" "$preset"

echo "== silent install"
"$wine" "$setup" /S
"$wineserver" -w

for path in "$vst3/Contents/x86_64-win/Dalvune TQ5190.vst3" "$vst2" "$clap" "$apps/Dalvune TQ5190.exe" \
            "$apps/dalvune-render.exe" "$apps/GPL-3.txt" "$apps/READ ME.txt" "$apps/Uninstall.exe" \
            "$start_menu/Ostrel/Dalvune TQ5190.lnk"; do
    [ -f "$path" ] || fail "not installed: $path"
done
cmp -s "$apps/GPL-3.txt" <(sed -e 's/$/\r/' /usr/share/common-licenses/GPL-3) || fail "the licence text differs from GPL-3"

echo "== the user manual"
# The designed place of the user who installed, then the copies every user's editor
# finds when that place is empty: beside the Standalone, inside the VST3 bundle.
manual="$build/zip/$(basename "$setup" -setup.exe)/DalvuneTQ5190 Manual.pdf"
[ -f "$manual" ] || fail "the installer's stage has no manual: $manual"
for path in "$manuals/DalvuneTQ5190 Manual.pdf" "$apps/DalvuneTQ5190 Manual.pdf" \
            "$vst3/Contents/Resources/DalvuneTQ5190 Manual.pdf"; do
    same_file "$manual" "$path"
done
[ "$(head -c 5 "$manuals/DalvuneTQ5190 Manual.pdf" 2> /dev/null)" = "%PDF-" ] || fail "the installed manual is no PDF"

version=$(basename "$setup" | sed -E 's/^DalvuneTQ5190-(.*)-win64-setup\.exe$/\1/')
read_uninstall_entry
echo "$entry"
grep -qE 'DisplayName\s+REG_SZ\s+Dalvune TQ5190$' <<< "$entry" || fail "no uninstall entry named Dalvune TQ5190"
grep -qE "DisplayVersion\s+REG_SZ\s+$version$" <<< "$entry" || fail "the uninstall entry's version is not $version"
grep -qE 'UninstallString\s+REG_SZ\s+.*Uninstall\.exe' <<< "$entry" || fail "the uninstall entry has no UninstallString"

echo "== the host tests load the installed plug-ins"
vst3_win='C:\Program Files\Common Files\VST3\Dalvune TQ5190.vst3\Contents\x86_64-win\Dalvune TQ5190.vst3'
vst2_win='C:\Program Files\VSTPlugins\Dalvune TQ5190.dll'
clap_win='C:\Program Files\Common Files\CLAP\Dalvune TQ5190.clap'
host_tests=$(find "$build/tests/windows" -name dalvune_windows_host_tests.exe -type f | head -n 1)
vst2_tests="$build/tests/windows/dalvune_windows_vst2_host_tests.exe"
clap_tests="$build/tests/windows/dalvune_windows_clap_host_tests.exe"
# Every VST3 host test, the editor's among them.
installed_vst3_tests='PluginFormatFixture.Vst3*'
# As CTest runs them, with the renders held to the Windows build's tolerance; passed
# only when GoogleTest says so (a program Wine's debugger caught may still exit 0).
export DALVUNE_GOLDEN_TOLERANCE
DALVUNE_GOLDEN_TOLERANCE=$(sed -n 's/^DALVUNE_WINDOWS_TOLERANCE:STRING=//p' "$build/CMakeCache.txt")
passes() {
    local log
    log=$(mktemp)
    "$@" > "$log" 2>&1 && grep -q '^\[  PASSED  \]' "$log" && ! grep -q '^\[  FAILED  \]' "$log"
    local status=$?
    grep -E '^\[ +(OK|FAILED|PASSED) +\]|under test|started again' "$log" || true
    # A failure shows what GoogleTest said of it, not only its name.
    if [ "$status" -ne 0 ]; then
        grep -A15 -E 'Failure$|exception' "$log" || true
        tail -n 20 "$log"
    fi
    rm -f "$log"
    return $status
}
# The Wine calls above ran without a display, and Wine keeps their session for a few
# seconds after the last one ends: a program started meanwhile joins it, and its
# windows get a desktop with no monitor and no DXGI adapter. JUCE 7.0.5 then reads
# through the DXGI factory it failed to create (VBlankDispatcher::reconfigureDisplays,
# first called as a window that never had a monitor closes): a null read. The tests
# wait for that session to end and start one of their own, on the display.
"$wineserver" -w
DALVUNE_TEST_VST3="$vst3_win" passes "$here/../with-display.sh" "$wine" "$host_tests" --gtest_filter="$installed_vst3_tests" \
    || fail "the VST3 host tests fail on the installed VST3"
DALVUNE_TEST_VST2="$vst2_win" passes "$wine" "$vst2_tests" || fail "the VST2 host tests fail on the installed VST2"
"$wineserver" -w
DALVUNE_TEST_CLAP="$clap_win" passes "$here/../with-display.sh" "$wine" "$clap_tests" \
    || fail "the CLAP host tests fail on the installed CLAP"

echo "== silent uninstall"
"$wine" "$apps/Uninstall.exe" /S
"$wineserver" -w

for path in "${ours[@]}"; do
    [ ! -e "$path" ] || fail "left behind: $path"
done
read_uninstall_entry
[ -z "$entry" ] || fail "the uninstall entry is still in the registry"
[ -f "$preset" ] || fail "the uninstall removed the user's preset $preset"
rm -rf "$documents/Ostrel/Presets/DalvuneTQ5190/Mine"

finish
