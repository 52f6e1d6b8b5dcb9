#!/usr/bin/env bash
# Configures and builds Tellwick into build/ (programs in build/bin, distribution in build/dist).
# --werror turns compiler warnings into errors, as CI does.
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
if [ "${1:-}" = "--werror" ]; then
    werror=ON
fi
# Test discovery runs the test programs at build time; they need no display.
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build -DTELLWICK_WERROR="$werror" >/dev/null
cmake --build build -j"$(nproc)"
