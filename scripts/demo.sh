#!/usr/bin/env bash
# The main job: installs, builds, then renders the built-in demo through every
# reverb model into out/ (audio, and a picture of each model's decay).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

build/renderer/dalvune-render --demo out
