#!/usr/bin/env bash
# Installs, builds, and lists the plug-in binaries that were built.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

echo
echo "Built plug-ins:"
find build/DalvuneTQ5190_artefacts -maxdepth 3 \( -name '*.vst3' -o -name '*.lv2' -o -name '*.so' -o -type f -name 'Dalvune TQ5190' \) -print
