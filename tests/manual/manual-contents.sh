#!/usr/bin/env bash
# The built user manual, read as its reader gets it (pdfinfo, pdftotext, pdfimages):
# its title, author and version; the version and the licence on the title page; every
# chapter on a page of its own, where the contents say it starts; each model's page
# with its two pictures; and every name the product shows (the editor's controls as a
# screen reader reads them, the FILE menu, the parameters and models as hosts show
# them, the renderer's options) somewhere in its text.
#
#   bash tests/manual/manual-contents.sh PDF VERSION SOURCE_DIR RENDERER
set -euo pipefail
source "$(dirname "$0")/../install/checks.sh"

pdf=$1 version=$2 source=$3 renderer=$4
[ -f "$pdf" ] || { fail "no manual at $pdf"; finish; }

# One page's text, its running header left out.
page_text() { pdftotext -layout -f "$1" -l "$1" "$pdf" - | grep -v '^ *Dalvune TQ5190 User Manual *$' || true; }

echo "== pdfinfo"
info=$(pdfinfo "$pdf")
echo "$info"
field() { sed -n "s/^$1: *//p" <<< "$info"; }
[ "$(field Title)" = "Dalvune TQ5190 User Manual" ] || fail "Title: $(field Title)"
[ "$(field Author)" = "Ostrel" ] || fail "Author: $(field Author)"
grep -qF "version $version" <<< "$(field Subject)" || fail "the Subject does not give version $version: $(field Subject)"
grep -qF "$version" <<< "$(field Keywords)" || fail "the Keywords do not give version $version: $(field Keywords)"
pages=$(field Pages)

echo "== the title page"
title_page=$(page_text 1)
grep -qF "Version $version" <<< "$title_page" || fail "the title page does not give version $version"
grep -qF "GPL-3.0-or-later" <<< "$title_page" || fail "the title page does not give the licence"
grep -qF "User Manual" <<< "$title_page" || fail "the title page is not the manual's"

echo "== chapters, each on its page as the contents say"
chapters=("The controls" "The five models" "Stereo, mono and mono-to-stereo" "On and bypass" "A/B compare"
          "The twelve programs" "Presets" "The editor" "Plug-in formats and hosts" "Automation" "The renderer"
          "Troubleshooting")
models=(Room Hall Plate Spring Shimmer)
contents=$(page_text 2)
grep -q '^ *Contents *$' <<< "$contents" || fail "page 2 is not the contents"
[ "$pages" -ge $((${#chapters[@]} + ${#models[@]} + 2)) ] \
    || fail "$pages pages: fewer than the title, the contents and a page for each chapter and model"

declare -A first_pages=()

# starts_on TITLE: the page the contents give for TITLE, after checking that the page
# opens with that heading.
starts_on()
{
    local title=$1 entry number page heading
    entry=$(grep -E "^ *[0-9.]+ +$(sed 's/[][\.*^$/]/\\&/g' <<< "$title")[ .]+[0-9]+ *$" <<< "$contents" | head -n 1)
    if [ -z "$entry" ]; then
        fail "the contents have no entry for \"$title\""
        return
    fi
    number=$(awk '{ print $1 }' <<< "$entry")
    page=$(awk '{ print $NF }' <<< "$entry")
    heading=$(page_text "$page" | grep -v '^ *$' | head -n 1 | sed -E 's/^ +//; s/ +$//; s/  +/ /g')
    [ "$heading" = "$number $title" ] || fail "page $page, which the contents give for \"$title\", opens with \"$heading\""
    first_pages["$title"]=$page
}

for chapter in "${chapters[@]}"; do
    starts_on "$chapter"
done
for model in "${models[@]}"; do
    starts_on "$model"

    # The editor set to the model and its decay plot.
    page=${first_pages[$model]:-}
    if [ -n "$page" ]; then
        images=$(pdfimages -list -f "$page" -l "$page" "$pdf" | tail -n +3 | awk '$3 == "image"' | wc -l)
        [ "$images" -ge 2 ] || fail "the page of $model holds $images pictures, not the editor and its decay"
        page_text "$page" | tr -s ' \n' '  ' | grep -qE "RT60 of [0-9]+\.[0-9]+ s" || fail "the page of $model gives no RT60"
    fi
done

# Each chapter on pages of its own: no two start on the same page.
distinct=$(printf '%s\n' "${first_pages[@]}" | sort -u | wc -l)
[ "$distinct" -eq "${#first_pages[@]}" ] || fail "two chapters start on the same page: ${first_pages[*]}"

echo "== every name the product shows"
# The whole text on one line, so that a name broken over two lines is found.
text=$(pdftotext "$pdf" - | tr -s ' \n\t' '   ')
has() { grep -qF -- "$1" <<< "$text" || fail "the manual never says \"$1\""; }

# The controls as the editor names them to screen readers (the editor's own table).
while IFS= read -r name; do
    has "$name"
done < <(sed -n 's/^ *{ [a-zA-Z_]*\.get(), *"\([^"]*\)" },\{0,1\}$/\1/p' "$source/Source/DalvuneTQ5190AudioProcessorEditor.cpp")
# The FILE menu's items and the size submenu.
while IFS= read -r item; do
    has "$item"
done < <(grep -oE '(addItem \([a-zA-Z]+, |addSubMenu \()"[^"]+"' "$source/Source/DalvuneTQ5190AudioProcessorEditor.cpp" | sed -E 's/.*"([^"]+)"/\1/')
# The parameters as hosts name them, the models, and what the panel prints.
for name in onBypass reverbType stereoOn reverb tone wetLevel dryLevel "${models[@]}" \
    Reverb Tone "Wet Level" "Dry Level" Stereo STEREO FILE footswitch "A/B" "A > B" "B > A" ON \
    "0.00" "5.00" "10.00" '"On"' '"Off"' VST3 CLAP LV2 VST2 Standalone "50 ms" \
    "User manual on: \"" "is not available." "Ostrel/User Manuals/DalvuneTQ5190 Manual.pdf" "GPL-3.0-or-later"; do
    has "$name"
done
# Every option of the renderer, as its --help gives them.
while IFS= read -r option; do
    has "$option"
done < <("$renderer" --help | grep -oE -- '(^| )--?[a-z][a-z-]*' | sed 's/^ //' | sort -u)

finish
