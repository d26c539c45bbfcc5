#!/usr/bin/env bash
# Installs Dalvune TQ5190 from the build folder, or removes what it installed.
#
#   bash scripts/install.sh                      for this user, under $HOME
#   sudo bash scripts/install.sh --system        for every user, under /usr
#   bash scripts/install.sh --uninstall          removes this user's install
#   sudo bash scripts/install.sh --system --uninstall
#
#   --prefix DIR     install into (or remove from) DIR instead of $HOME or /usr
#   --build-dir DIR  the build folder to install from (default: build)
#
# The per-user layout puts the plug-ins in ~/.vst3, ~/.clap, ~/.lv2 and ~/.vst, the Standalone
# (as dalvune-tq5190) and dalvune-render in ~/.local/bin, the menu entry, its icon,
# the factory presets and the copyright file under ~/.local/share, and the user manual
# into your documents folder, as Ostrel/User Manuals/DalvuneTQ5190 Manual.pdf, where
# FILE > User Manual looks first; --system puts them in /usr/lib/{vst3,clap,lv2,vst},
# /usr/bin and /usr/share, the manual in /usr/share/doc/dalvune-tq5190, as the Debian
# package does. The documents folder is the one the editor finds: XDG_DOCUMENTS_DIR of
# ~/.config/user-dirs.dirs when that is a folder, ~/Documents otherwise; with --prefix
# DIR, the prefix stands for the home.
#
# Every installed file is recorded in <share>/dalvune-tq5190/install-manifest.txt
# under the prefix. --uninstall removes exactly the recorded files, then the folders
# they leave empty, but never the standard folders (the plug-in folders, bin,
# applications, icons, doc, man, metainfo, the documents folder) nor anything outside
# the prefix but the manual it put into the documents folder. It needs no build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

usage()
{
    echo "usage: bash scripts/install.sh [--system] [--uninstall] [--prefix DIR] [--build-dir DIR]"
}

fail()
{
    echo "install.sh: $*" >&2
    exit 1
}

layout=user
uninstall=0
prefix=""
build=build

while [ $# -gt 0 ]; do
    case "$1" in
        --system) layout=system ;;
        --uninstall) uninstall=1 ;;
        --prefix | --build-dir)
            [ $# -ge 2 ] && [ -n "$2" ] || { echo "install.sh: $1 needs a folder" >&2; usage >&2; exit 2; }
            if [ "$1" = "--prefix" ]; then prefix=$2; else build=$2; fi
            shift
            ;;
        --prefix=*) prefix=${1#--prefix=} ;;
        --build-dir=*) build=${1#--build-dir=} ;;
        -h | --help)
            usage
            exit 0
            ;;
        *)
            echo "install.sh: unknown option: $1" >&2
            usage >&2
            exit 2
            ;;
    esac
    shift
done

if [ -z "$prefix" ]; then
    if [ "$layout" = system ]; then
        prefix=/usr
        [ "$(id -u)" -eq 0 ] || fail "--system writes to /usr: run it as root (sudo bash scripts/install.sh --system ...)"
    else
        [ -n "${HOME:-}" ] || fail "HOME is not set: give the folder with --prefix"
        prefix=$HOME
    fi
fi

# One spelling of the prefix for everything below (no trailing slash, no . or ..),
# without resolving symbolic links: CMake records the paths as it is given them.
prefix=$(realpath -m -s -- "$prefix")
[ "$prefix" != / ] || fail "refusing to use / as the prefix"

# The folders of each layout, as cmake/Install.cmake lays them out. The standard
# ones are shared with other software: they, and every folder above them, stay even
# when empty.
if [ "$layout" = system ]; then
    share=share
    vst3=lib/vst3 lv2=lib/lv2 vst2=lib/vst clap=lib/clap bin=bin
else
    share=.local/share
    vst3=.vst3 lv2=.lv2 vst2=.vst clap=.clap bin=.local/bin
fi
standard=("$vst3" "$lv2" "$vst2" "$clap" "$bin" "$share/applications" "$share/icons/hicolor/256x256/apps" "$share/doc"
          "$share/man/man1" "$share/metainfo")
record_of() { echo "$prefix/$1/dalvune-tq5190/install-manifest.txt"; }
record=$(record_of "$share")

# The documents folder of a home as the editor finds it (JUCE's reading of the XDG
# user folders): the XDG_DOCUMENTS_DIR line of ~/.config/user-dirs.dirs, with $HOME
# replaced and its quotes taken off, when it names a folder; ~/Documents otherwise.
documents_of()
{
    local home=$1 line folder
    line=$(sed -n 's/^[[:space:]]*XDG_DOCUMENTS_DIR//p' "$home/.config/user-dirs.dirs" 2> /dev/null | head -n 1)
    folder=${line//\$HOME/$home}
    folder=${folder#*=}
    folder=$(sed -E 's/^[[:space:]]+//; s/[[:space:]]+$//; s/^"(.*)"$/\1/' <<< "$folder")
    if [ -n "$line" ] && [[ "$folder" == /* ]] && [ -d "$folder" ]; then
        realpath -m -s -- "$folder"
    else
        echo "$home/Documents"
    fi
}

# The per-user install's copy of the manual, where the editor looks first.
manual_target=""
documents=""
if [ "$layout" = user ]; then
    documents=$(documents_of "$prefix")
    manual_target="$documents/Ostrel/User Manuals/DalvuneTQ5190 Manual.pdf"
fi

declare -A keep=(["$prefix"]=1)
for folder in "${standard[@]}"; do
    folder="$prefix/$folder"
    while [ "$folder" != "$prefix" ] && [ "$folder" != / ]; do
        keep["$folder"]=1
        folder=$(dirname -- "$folder")
    done
done

# The documents folder is the user's: it stays, and so does every folder above it.
if [ -n "$documents" ]; then
    folder=$documents
    while [ "$folder" != / ]; do
        keep["$folder"]=1
        folder=$(dirname -- "$folder")
    done
fi

real_prefix=""

# True when removing PATH can only touch something under the prefix: its text starts
# with the prefix, has no . or .. step, and its folder, links resolved, is inside the
# prefix too (a recorded path through a link to elsewhere is not followed).
inside_prefix()
{
    local path=$1 parent
    case "$path" in
        "$prefix"/*) ;;
        *) return 1 ;;
    esac
    case "/$path/" in
        */../* | */./*) return 1 ;;
    esac
    parent=$(realpath -e -- "$(dirname -- "$path")" 2>/dev/null) || return 0 # gone already: nothing to remove
    [ -n "$real_prefix" ] || real_prefix=$(realpath -e -- "$prefix")
    [ "$parent" = "$real_prefix" ] || [[ "$parent" == "$real_prefix"/* ]]
}

# Removes the files listed on standard input, then every folder that this leaves
# empty, up to the first folder that must stay. Sets removed_files, removed_folders,
# already_gone and left_alone.
remove_listed()
{
    local path folder
    local -A parents=()
    removed_files=0 removed_folders=0 already_gone=0 left_alone=0

    while IFS= read -r path; do
        [ -n "$path" ] || continue

        if ! inside_prefix "$path" && { [ -z "$manual_target" ] || [ "$path" != "$manual_target" ]; }; then
            echo "install.sh: left alone (outside $prefix): $path" >&2
            left_alone=$((left_alone + 1))
            continue
        fi

        if [ -L "$path" ] || [ -f "$path" ]; then
            rm -f -- "$path"
            removed_files=$((removed_files + 1))
        elif [ -e "$path" ]; then
            echo "install.sh: left alone (not a file): $path" >&2
            left_alone=$((left_alone + 1))
            continue
        else
            already_gone=$((already_gone + 1))
        fi

        parents["$(dirname -- "$path")"]=1
    done

    for folder in "${!parents[@]}"; do
        while { [[ "$folder" == "$prefix"/* ]] || { [ -n "$documents" ] && [[ "$folder" == "$documents"/* ]]; }; } \
            && [ -z "${keep[$folder]:-}" ] && rmdir -- "$folder" 2>/dev/null; do
            removed_folders=$((removed_folders + 1))
            folder=$(dirname -- "$folder")
        done
    done
}

if [ "$uninstall" -eq 1 ]; then
    if [ ! -f "$record" ]; then
        if [ "$layout" = user ] && [ -f "$(record_of share)" ]; then
            fail "nothing recorded at $record; $prefix holds a system-layout install: add --system"
        elif [ "$layout" = system ] && [ -f "$(record_of .local/share)" ]; then
            fail "nothing recorded at $record; $prefix holds a per-user install: leave out --system"
        fi
        fail "nothing recorded at $record: no Dalvune TQ5190 installed by this script under $prefix"
    fi

    # The record lists itself: read it whole before anything goes.
    listed=$(cat -- "$record")
    remove_listed <<< "$listed"

    echo "Removed Dalvune TQ5190 ($layout layout) from $prefix:"
    echo "  $removed_files files and $removed_folders folders, as recorded in $record"
    [ "$already_gone" -eq 0 ] || echo "  $already_gone recorded files were already gone"
    [ "$left_alone" -eq 0 ] || echo "  $left_alone recorded entries left alone (see above)"
    exit 0
fi

# Files that dpkg owns must be removed by dpkg: installing over the package would let
# a later --uninstall take them from under it.
if [ "$prefix" = /usr ] && dpkg-query -W -f='${Status}' dalvune-tq5190 2>/dev/null | grep -q "install ok installed"; then
    fail "the Debian package dalvune-tq5190 is installed: remove it (apt remove dalvune-tq5190) before installing over it"
fi

source scripts/install-common.sh
ensure_built "$build"
use_install_layout "$build" "$layout"

previous=""
[ -f "$record" ] && previous=$(cat -- "$record")

# CMake writes the list of what it installed into the build folder; a stale one
# from an earlier run must not stand in for it.
rm -f "$build/install_manifest.txt"
unset DESTDIR
cmake --install "$build" --prefix "$prefix" > "$build/install.log" 2>&1 || { cat "$build/install.log"; exit 1; }

# The manual into the documents folder (per user): the build's, the same file the
# VST3 bundle carries.
manual_built="$build/manual/DalvuneTQ5190 Manual.pdf"
manual_installed=""
if [ -n "$manual_target" ]; then
    if [ -f "$manual_built" ]; then
        mkdir -p -- "$(dirname -- "$manual_target")"
        cp -f -- "$manual_built" "$manual_target.new"
        chmod 0644 -- "$manual_target.new"
        mv -f -- "$manual_target.new" "$manual_target"
        manual_installed=$manual_target
    else
        echo "install.sh: no user manual in $build (configured with -DDALVUNE_MANUAL=OFF?): not installed" >&2
    fi
fi

mkdir -p -- "$(dirname -- "$record")"
{
    cat "$build/install_manifest.txt"
    echo
    echo "$manual_installed"
    echo "$record"
} | sed '/^$/d' | sort -u > "$record.new"
mv -f -- "$record.new" "$record"

# An earlier install's files that this one no longer has (a renamed preset, say).
stale=0
if [ -n "$previous" ]; then
    remove_listed < <(comm -23 <(sort -u <<< "$previous") "$record")
    stale=$removed_files
fi

where() { echo "$prefix/$1"; }
echo "Installed Dalvune TQ5190 ($layout layout) under $prefix:"
echo "  VST3        $(where "$vst3")/Dalvune TQ5190.vst3"
echo "  LV2         $(where "$lv2")/Dalvune TQ5190.lv2"
echo "  VST2        $(where "$vst2")/libDalvune TQ5190.so"
[ ! -f "$(where "$clap")/Dalvune TQ5190.clap" ] || echo "  CLAP        $(where "$clap")/Dalvune TQ5190.clap"
echo "  Standalone  $(where "$bin")/dalvune-tq5190 (in the desktop's menu as Dalvune TQ5190)"
echo "  Renderer    $(where "$bin")/dalvune-render"
echo "  Presets     $(where "$share")/dalvune-tq5190/presets/Factory"
if [ -n "$manual_installed" ]; then
    echo "  Manual      $manual_installed"
elif [ "$layout" = system ] && [ -f "$(where "$share")/doc/dalvune-tq5190/DalvuneTQ5190 Manual.pdf" ]; then
    echo "  Manual      $(where "$share")/doc/dalvune-tq5190/DalvuneTQ5190 Manual.pdf"
fi
echo "  $(wc -l < "$record") files, recorded in $record (for --uninstall)"
[ "$stale" -eq 0 ] || echo "  $stale files of the previous install that this one no longer has were removed"

case ":${PATH:-}:" in
    *":$(where "$bin"):"*) ;;
    *) echo "  Note: $(where "$bin") is not on your PATH" ;;
esac
