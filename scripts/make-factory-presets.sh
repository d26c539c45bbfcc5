#!/usr/bin/env bash
# Writes the factory preset bank into Resources/Presets/Factory through the renderer,
# so that every file is exactly what the plug-in itself saves. The bank is committed;
# run this only after changing the table below, then rebuild (the files are compiled
# into the plug-in) and run the tests, which render every preset.
set -euo pipefail
cd "$(dirname "$0")/.."

render=build/renderer/dalvune-render
[ -x "$render" ] || { echo "build first: bash scripts/build.sh" >&2; exit 1; }

bank=Resources/Presets/Factory
rm -rf "$bank"

# folder | name | model | reverb | tone | wet | dry | stereo
# A dry level of 0 makes a preset for an effect send (the wet signal alone).
while IFS='|' read -r folder name model reverb tone wet dry stereo; do
    [ -n "$folder" ] || continue
    mkdir -p "$bank/$folder"
    "$render" --type "$model" --reverb "$reverb" --tone "$tone" --wet "$wet" --dry "$dry" \
        "--$stereo" --save-preset "$bank/$folder/$name.otqp"
done <<'TABLE'
Rooms|Drum Room|room|0.20|0.60|0.35|0.50|stereo
Rooms|Small Room|room|0.10|0.50|0.30|0.50|stereo
Rooms|Vocal Booth|room|0.05|0.45|0.25|0.50|no-stereo
Rooms|Live Room|room|0.30|0.55|0.40|0.50|stereo
Rooms|Dark Studio|room|0.25|0.25|0.35|0.50|stereo
Rooms|Bright Room|room|0.20|0.80|0.30|0.50|stereo
Rooms|Room Send|room|0.25|0.50|0.50|0.00|stereo
Halls|Big Hall|hall|0.60|0.50|0.40|0.50|stereo
Halls|Concert Hall|hall|0.55|0.55|0.35|0.50|stereo
Halls|Vocal Hall|hall|0.50|0.65|0.30|0.50|stereo
Halls|Dark Hall|hall|0.58|0.25|0.40|0.50|stereo
Halls|Orchestra Hall|hall|0.62|0.45|0.45|0.50|stereo
Halls|Strings Hall|hall|0.56|0.60|0.35|0.50|stereo
Halls|Hall Send|hall|0.55|0.50|0.50|0.00|stereo
Plates|Vocal Plate|plate|0.45|0.65|0.30|0.50|stereo
Plates|Snare Plate|plate|0.30|0.70|0.35|0.50|stereo
Plates|Bright Plate|plate|0.50|0.85|0.30|0.50|stereo
Plates|Dark Plate|plate|0.50|0.25|0.35|0.50|stereo
Plates|Long Plate|plate|0.65|0.50|0.35|0.50|stereo
Plates|Short Plate|plate|0.25|0.55|0.30|0.50|stereo
Plates|Plate Send|plate|0.45|0.60|0.50|0.00|stereo
Springs|Surf Spring|spring|0.75|0.70|0.55|0.50|no-stereo
Springs|Guitar Spring|spring|0.50|0.55|0.40|0.50|no-stereo
Springs|Dub Spring|spring|0.90|0.45|0.60|0.50|stereo
Springs|Small Spring|spring|0.25|0.50|0.35|0.50|no-stereo
Springs|Dark Spring|spring|0.55|0.25|0.45|0.50|no-stereo
Springs|Twangy Spring|spring|0.60|0.85|0.45|0.50|stereo
Springs|Spring Send|spring|0.60|0.50|0.50|0.00|stereo
Shimmer|Ambient Shimmer|shimmer|0.65|0.55|0.45|0.50|stereo
Shimmer|Pad Shimmer|shimmer|0.55|0.45|0.40|0.50|stereo
Shimmer|Short Shimmer|shimmer|0.25|0.60|0.35|0.50|stereo
Shimmer|Dark Shimmer|shimmer|0.60|0.25|0.45|0.50|stereo
Shimmer|Bright Shimmer|shimmer|0.50|0.85|0.35|0.50|stereo
Shimmer|Huge Shimmer|shimmer|0.72|0.50|0.45|0.50|stereo
Shimmer|Shimmer Send|shimmer|0.55|0.50|0.50|0.00|stereo
TABLE

echo "wrote $(find "$bank" -name '*.otqp' | wc -l) presets into $bank"
