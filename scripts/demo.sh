#!/usr/bin/env bash
# The main job: installs, builds the renderer (the plug-in's processor with the
# command line around it), then renders the built-in demo through every reverb model
# into out/ (audio, and a picture of each model's decay).
set -euo pipefail
cd "$(dirname "$0")/.."

DALVUNE_BUILD_TARGETS=dalvune-render bash scripts/build.sh

build/renderer/dalvune-render --demo out
