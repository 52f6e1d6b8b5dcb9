#!/usr/bin/env bash
# Screenshot of the viewer under Xvfb, with a few traces in the pane, in a private prefix:
#   bash viewer/screenshot.sh [OUT.png] [--menu]
# --menu opens the pane's context menu before the picture is taken (needs xdotool).
# Uses the programs in build/bin (see tools/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-viewer-screenshot.png}")
menu=${2:-}
bin=${TELLWICK_BIN_DIR:-$root/build/bin}
export TELLWICK_PREFIX=$(mktemp -d)
trap 'rm -rf "$TELLWICK_PREFIX"' EXIT
# The log file lives in the prefix, so the run leaves nothing beside the program.
log=$TELLWICK_PREFIX/DebugLog.txt
: >"$log"
"$bin/tellwick-reg" add 'HKLM\SOFTWARE\Quorix Software\Tellwick' LogFile "$log" >/dev/null
# Stored settings place the window and set its options.
for setting in "Floating 0" "LogConnect 0" "Left 60" "Top 40" "Width 700" "Height 420"; do
    "$bin/tellwick-reg" add 'HKLM\SOFTWARE\Quorix Software\Tellwick' $setting >/dev/null
done

xvfb-run -a -s "-screen 0 1024x768x24" bash -s "$bin" "$out" "$menu" <<'SCRIPT'
set -euo pipefail
bin=$1 out=$2 menu=$3
"$bin/Debugger" &
viewer=$!
"$bin/tellwick" wait --timeout 20
for i in 1 2 3 4 5; do
    "$bin/tellwick" print "trace $i: request handled in $((i * 7)) ms"
done
"$bin/tellwick" print "Größe: 42 €  (UTF-8 text)"
printf 'compile step %s\n' a b c | "$bin/tellwick" print
if [ "$menu" = "--menu" ]; then
    xdotool mousemove 300 180 click 3
fi
sleep 1
import -window root "$out"
"$bin/tellwick" close
wait "$viewer"
SCRIPT
echo "screenshot: $out"
