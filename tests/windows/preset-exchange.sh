#!/usr/bin/env bash
# A preset saved by the Windows build loads in the Linux build and back: each side
# loads the other's file and saves it again, and the bytes must not change; the
# settings each side reads from the file are the ones the other saved.
#
#   preset-exchange.sh WINE WINDOWS-RENDERER LINUX-RENDERER WORK-FOLDER
set -euo pipefail
wine=$1 windows=$2 linux=$3 work=$4

rm -rf "$work"
mkdir -p "$work"
cd "$work"

# Relative names: Wine starts in this folder too (as Z:\...), so both builds read
# and write the same files. The names carry spaces, as users' presets do.
on_windows() { "$wine" "$windows" --quiet "$@"; }
on_linux() { "$linux" --quiet "$@"; }
settings() { "$1" --list-params --preset "$2" | tr -d '\r'; }

status=0
check_same() {
    if cmp -s "$1" "$2"; then
        echo "same bytes: $1 and $2"
    else
        echo "FAILED: $1 and $2 differ" >&2
        diff <(tr -d '\r' < "$1") <(tr -d '\r' < "$2") >&2 || true
        status=1
    fi
}

on_windows --type spring --reverb 0.37 --tone 0.81 --wet 0.66 --dry 0.12 --stereo --save-preset "Saved On Windows.otqp"
on_linux --preset "Saved On Windows.otqp" --save-preset "Windows Resaved On Linux.otqp"
check_same "Saved On Windows.otqp" "Windows Resaved On Linux.otqp"

on_linux --type shimmer --reverb 0.91 --tone 0.05 --wet 1 --dry 0 --no-stereo --bypass --save-preset "Saved On Linux.otqp"
on_windows --preset "Saved On Linux.otqp" --save-preset "Linux Resaved On Windows.otqp"
check_same "Saved On Linux.otqp" "Linux Resaved On Windows.otqp"

# The values each side reads, as texts.
settings on_windows "Saved On Windows.otqp" > windows-reads-windows.txt
settings on_linux "Saved On Windows.otqp" > linux-reads-windows.txt
settings on_linux "Saved On Linux.otqp" > linux-reads-linux.txt
settings on_windows "Saved On Linux.otqp" > windows-reads-linux.txt
check_same windows-reads-windows.txt linux-reads-windows.txt
check_same linux-reads-linux.txt windows-reads-linux.txt
grep -q 'reverbType .*Spring' linux-reads-windows.txt || { echo "FAILED: Linux did not read the spring" >&2; status=1; }
grep -q 'reverbType .*Shimmer' windows-reads-linux.txt || { echo "FAILED: Windows did not read the shimmer" >&2; status=1; }
exit $status
