#!/usr/bin/env bash
# The demo: shows the registry tool at work in a private prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
export TELLWICK_PREFIX=$(mktemp -d)
reg=build/bin/tellwick-reg
"$reg" add 'HKLM\SOFTWARE\Quorix Software\Tellwick' Floating 0
"$reg" add 'HKLM\SOFTWARE\Quorix Software\Tellwick' Width 650 
"$reg" query 'HKLM\SOFTWARE\Quorix Software\Tellwick'
"$reg" export 'HKLM\SOFTWARE\Quorix Software'
