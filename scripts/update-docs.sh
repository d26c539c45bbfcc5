#!/usr/bin/env bash
# Regenerates the pictures under docs/ that the README shows: the editor as the GUI
# tests photograph it in a real window (and at 150 %), and each model's decay from the
# demo.
set -euo pipefail
cd "$(dirname "$0")/.."

[ -x build/tests/dalvune_gui_tests ] || bash scripts/build.sh

tests/with-display.sh build/tests/dalvune_gui_tests --gtest_filter='EditorOnAFreshLibrary.*:Sizes/EditorScaleTest.*' > /dev/null
build/renderer/dalvune-render --demo build/docs-demo > /dev/null

mkdir -p docs
cp build/test-output/screenshots/factory_preset@2x.png docs/editor.png
cp build/test-output/screenshots/front_panel_150.png docs/editor-150.png
for model in room hall plate spring shimmer; do
    cp "build/docs-demo/decay-$model.png" "docs/decay-$model.png"
done
echo "docs/: editor.png, editor-150.png and the five decay pictures"
