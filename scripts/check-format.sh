#!/usr/bin/env bash
# Fails, naming the places, when a C++ file differs from what clang-format makes of
# it under the project's .clang-format. Tables aligned by hand are fenced with
# "// clang-format off" and "// clang-format on".
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian 12's clang-format; another version may lay some constructs out otherwise.
format=$(command -v clang-format-14 || command -v clang-format)

find Source clap tests renderer bench artwork fuzz -name '*.h' -o -name '*.cpp' | sort \
    | xargs "$format" --dry-run --Werror
echo "Formatting: every file as .clang-format lays it out."
