#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tellwick needs, when missing.
# Idempotent: does nothing when all are present (packages and the test locales). Uses sudo only when not root.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libsqlite3-dev libcli11-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils imagemagick xdotool fonts-liberation fonts-dejavu-core
    locales
)

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
fi

# The locale tests compare time formats of these locales; each is generated once.
for loc in en_US de_DE fi_FI; do
    if ! locale -a 2>/dev/null | grep -qix "${loc}\.utf-\?8"; then
        echo "Generating locale ${loc}.UTF-8"
        "${sudo[@]}" localedef -i "$loc" -f UTF-8 "${loc}.UTF-8"
    fi
done
