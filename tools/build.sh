#!/usr/bin/env bash
# Configures and builds Tellwick into build/ (programs in build/bin, distribution in build/dist).
# --werror turns compiler warnings into errors, as CI does.
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
if [ "${1:-}" = "--werror" ]; then
    werror=ON
fi
cmake -S . -B build -DTELLWICK_WERROR="$werror" >/dev/null
cmake --build build -j"$(nproc)"
