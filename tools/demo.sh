#!/usr/bin/env bash
# The viewer demo: starts Debugger in a private demo prefix whose stored settings place its
# window, streams a short demo of traces into it with `tellwick`, and closes it again.
# Without a display it runs under a private Xvfb server and saves a screenshot PNG
# (build/demo/tellwick-demo.png), printing where it is. With a display it leaves the window up
# for a few seconds instead. TELLWICK_BIN names another folder of built programs.
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."
bin=$(realpath "${TELLWICK_BIN:-build/bin}")

if [ -z "${DISPLAY:-}" ] && [ -z "${TELLWICK_DEMO_XVFB:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "demo: xvfb-run is missing (apt-get install xvfb)" >&2; exit 1; }
    export TELLWICK_DEMO_XVFB=1
    exec xvfb-run -a -s "-screen 0 900x640x24" bash "$self" "$@"
fi

export TELLWICK_PREFIX
TELLWICK_PREFIX=$(mktemp -d /tmp/tellwick-demo-XXXXXX)
unset QT_QPA_PLATFORM  # the real window system: Xvfb or the user's display
tellwick() { "$bin/tellwick" "$@"; }
viewer=
cleanup() {
    if [ -n "$viewer" ] && kill -0 "$viewer" 2>/dev/null; then kill "$viewer"; fi
    rm -rf "$TELLWICK_PREFIX"
}
trap cleanup EXIT

# Settings as a previous run would have left them: the window's place and size, Log Client
# Connections on, and a log file of its own in the demo prefix.
key='HKLM\SOFTWARE\Quorix Software\Tellwick'
log="$TELLWICK_PREFIX/DebugLog.txt"
printf 'Traces of an earlier run, loaded from the log file\r\n' >"$log"
for setting in "Left 60" "Top 40" "Width 760" "Height 520" "LogConnect 1" "LogFile $log"; do
    "$bin/tellwick-reg" add "$key" ${setting%% *} "${setting#* }" >/dev/null
done

"$bin/Debugger" 2>/dev/null &
viewer=$!
tellwick wait --timeout 30

# One client streams its traces as they come, one line a message, as `make 2>&1 | tellwick
# print` would; with Log Client Connections on, each client process announces itself once.
{
    echo "Demo started $(date '+%Y-%m-%d %H:%M:%S')"
    for step in "opening the database" "reading 42 records" "computing totals" "writing the report"; do
        echo "[worker] $step"
        sleep 0.1
    done
    printf 'make: Entering directory demo\ncc -c main.c\ncc -o demo main.o\nmake: Leaving directory demo\n'
    echo "UTF-8 works too: Grüße, 25 €, ✓"
} | tellwick print
tellwick print "Demo finished"

if [ -n "${TELLWICK_DEMO_XVFB:-}" ]; then
    command -v import >/dev/null || { echo "demo: import is missing (apt-get install imagemagick)" >&2; exit 1; }
    mkdir -p build/demo
    png=$(realpath build/demo)/tellwick-demo.png
    sleep 1  # let the window paint
    import -window root "$png"
    echo "Screenshot of the viewer: $png"
else
    sleep 5
fi

tellwick close --wait
viewer=
echo "Demo done: the viewer took the traces and closed."
