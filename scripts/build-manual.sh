#!/usr/bin/env bash
# Builds the user manual, "DalvuneTQ5190 Manual.pdf", from docs/manual/: the text in
# manual.md, with what this build shows and measures put in its place:
#   - the editor set to each model, the FILE menu and the preset menu, photographed by
#     the editor's tests in a real window (tests/gui/ManualPicturesTest.cpp; on a
#     private Xvfb server when there is no display);
#   - each model's decay plot and RT60 from the renderer's demo, and each model's RT60
#     at five Reverb settings from its impulse response;
#   - the renderer's --help;
# then pandoc makes one HTML page of it (template.html, manual.css) and WeasyPrint the
# PDF: a title page with the version and the licence, the contents with page numbers,
# every chapter on a page of its own. The build runs it (the dalvune_manual target);
# a minute at most, most of it WeasyPrint.
#
#   bash scripts/build-manual.sh GUI_TESTS RENDERER VERSION OUT_DIR SCREENSHOTS_DIR
#
# OUT_DIR gets the PDF and, in OUT_DIR/work, everything it was made from.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

[ $# -eq 5 ] || { echo "usage: bash scripts/build-manual.sh GUI_TESTS RENDERER VERSION OUT_DIR SCREENSHOTS_DIR" >&2; exit 2; }
gui_tests=$1 renderer=$2 version=$3 out=$4 screenshots=$5
work="$out/work"
pdf="$out/DalvuneTQ5190 Manual.pdf"
models=(room hall plate spring shimmer)

rm -rf "$work"
mkdir -p "$work/pictures"

fail()
{
    echo "build-manual: $*" >&2
    exit 1
}

# The editor's pictures, from its tests. A picture left from an earlier run must not
# stand in for one this run failed to take.
rm -f "$screenshots"/manual_*.png
if ! "$root/tests/with-display.sh" "$gui_tests" --gtest_filter='ManualPictures.*' > "$work/pictures.log" 2>&1; then
    cat "$work/pictures.log" >&2
    fail "the editor's tests could not take the manual's pictures"
fi
for model in "${models[@]}"; do
    cp "$screenshots/manual_model_$model@2x.png" "$work/pictures/editor-$model.png" || fail "no picture of the editor set to $model"
done
cp "$screenshots/manual_file_menu.png" "$work/pictures/file-menu.png" || fail "no picture of the FILE menu"
cp "$screenshots/manual_preset_menu.png" "$work/pictures/preset-menu.png" || fail "no picture of the preset menu"

# The demo: a decay plot per model and its RT60 (Reverb 6.00, Stereo on, 48 kHz).
"$renderer" --demo "$work/demo" > "$work/demo.txt" || fail "the renderer's demo failed"
for model in "${models[@]}"; do
    cp "$work/demo/decay-$model.png" "$work/pictures/decay-$model.png" || fail "the demo made no decay plot for $model"
done

# "Room     RT60 3.05 s / 3.01 s ..." -> "3.05 s (left) and 3.01 s (right)"
demo_rt60()
{
    local line
    line=$(grep -i "^$1 " "$work/demo.txt") || fail "the demo printed no line for $1"
    sed -E 's/^[A-Za-z]+ +RT60 ([0-9.]+ s) \/ ([0-9.]+ s).*/\1 (left) and \2 (right)/' <<< "$line"
}

# RT60 of the impulse response, the mean of both channels, at a Reverb value (0..1).
impulse_rt60()
{
    local text
    text=$("$renderer" --quiet --impulse --stereo --type "$1" --reverb "$2" "$work/impulse.wav") \
        || fail "the renderer's impulse response of $1 at $2 failed"
    awk '/RT60/ { for (i = 1; i <= NF; ++i) if ($i == "s") { sum += $(i - 1); n++ } }
         END { if (n) printf "%.1f s", sum / n; else printf "n/a" }' <<< "$text"
}

{
    echo "| Reverb | Room | Hall | Plate | Spring | Shimmer |"
    echo "|---:|---:|---:|---:|---:|---:|"
    for value in 0 0.25 0.5 0.75 1; do
        row="| $(awk -v v="$value" 'BEGIN { printf "%.2f", v * 10 }')"
        for model in "${models[@]}"; do
            row+=" | $(impulse_rt60 "$model" "$value")"
        done
        echo "$row |"
    done
} > "$work/rt60-table.md"
rm -f "$work/impulse.wav"

"$renderer" --help | sed 's/^/    /' > "$work/render-help.txt"

# The text, with each placeholder line or word replaced.
awk -v table="$work/rt60-table.md" -v help="$work/render-help.txt" '
    $0 == "@RT60_TABLE@" { while ((getline line < table) > 0) print line; next }
    $0 == "@RENDER_HELP@" { while ((getline line < help) > 0) print line; next }
    { print }' "$root/docs/manual/manual.md" > "$work/manual.md.in"

sed_args=(-e "s|@VERSION@|$version|g")
for model in "${models[@]}"; do
    sed_args+=(-e "s|@DEMO_RT60_${model^^}@|$(demo_rt60 "$model")|g")
done
sed "${sed_args[@]}" "$work/manual.md.in" > "$work/manual.md"
if grep -n '@[A-Z0-9_]*@' "$work/manual.md" >&2; then
    fail "placeholders left in the text (above)"
fi

cp "$root/docs/manual/manual.css" "$work/"

# Smart typography off: menu items, options and texts must read exactly as the
# product shows them ("Save Preset As...", "--help", straight quotes).
pandoc --from markdown-smart --to html5 --standalone --toc --toc-depth 2 --number-sections --wrap none \
    --template "$root/docs/manual/template.html" --metadata version="$version" \
    --output "$work/manual.html" "$work/manual.md"

weasyprint --base-url "$work/" "$work/manual.html" "$pdf.part" 2> "$work/weasyprint.log" \
    || { cat "$work/weasyprint.log" >&2; fail "WeasyPrint could not make the PDF"; }
mv -f "$pdf.part" "$pdf"
echo "build-manual: $pdf"
