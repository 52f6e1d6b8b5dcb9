#!/usr/bin/env bash
# Installs Tellwick from build/dist/ as a new user would, into a fresh prefix, then checks that
# the installed Debugger.exe shows traces sent with `tellwick` (and, when fpc is there, with the
# installed Pascal demo), and that the installed Sweeper.exe removes the installation.
#
#   bash tools/setup-roundtrip.sh              under Xvfb (xvfb-run), or the present $DISPLAY
#   bash tools/setup-roundtrip.sh --offscreen  without any display
#   BUILD_DIR=other-build bash tools/setup-roundtrip.sh   another build folder than build/
#
# The user's machine has Delphi 3.0 installed (its RootDir and Lib/Classes.dcu); Setup is
# answered through TELLWICK_DIALOG_ANSWERS: "I Agree", "Install Tellwick", then "OK".
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build=$PWD/$build ;; esac
bin=$build/bin
dist=$build/dist

if [ "${1:-}" = "--offscreen" ]; then
    export QT_QPA_PLATFORM=offscreen
elif [ -z "${DISPLAY:-}" ] && [ -z "${TELLWICK_ROUNDTRIP_XVFB:-}" ]; then
    TELLWICK_ROUNDTRIP_XVFB=1 exec xvfb-run -a bash "$0" "$@"
fi

work=$(mktemp -d)
export TELLWICK_PREFIX=$work/prefix
viewer=
cleanup() {
    [ -n "$viewer" ] && kill "$viewer" 2>/dev/null || true
    # Notepad, which Setup started detached on the readme, runs in this prefix only.
    for env in /proc/[0-9]*/environ; do
        pid=${env#/proc/}; pid=${pid%/environ}
        [ "$pid" = "$$" ] && continue
        if { tr '\0' '\n' <"$env"; } 2>/dev/null | grep -qxF "TELLWICK_PREFIX=$TELLWICK_PREFIX"; then
            kill "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "setup-roundtrip: FAILED: $*" >&2; exit 1; }

# A fresh machine with Delphi 3.0.
delphi="$TELLWICK_PREFIX/drive_c/Program Files/Borland/Delphi 3"
"$bin/tellwick-reg" add 'HKLM\SOFTWARE\Borland\Delphi\3.0' RootDir "$delphi"
mkdir -p "$delphi/Lib"
: >"$delphi/Lib/Classes.dcu"

# Setup, run from the distribution folder.
printf 'I Agree\nInstall Tellwick\nOK\n' >"$work/answers.txt"
TELLWICK_DIALOG_ANSWERS=$work/answers.txt TELLWICK_DIALOG_LOG=$work/setup.jsonl \
    timeout 120 "$dist/Setup" || fail "Setup did not end by itself"
grep -q 'Tellwick successfully installed.' "$work/setup.jsonl" ||
    fail "no success message; Setup logged: $(cat "$work/setup.jsonl")"
prog=$("$bin/tellwick-reg" query 'HKLM\SOFTWARE\Quorix Software\Tellwick' Path)
lib=$("$bin/tellwick-reg" query 'HKLM\SOFTWARE\Quorix Software\Tellwick' LibraryPath)
[ "$lib" = "$delphi/Lib/" ] || fail "LibraryPath is '$lib'"
for f in Debugger.exe Sweeper.exe DebugLog.txt Unit2.pas Unit2.dfm Demo.dpr Demo.res \
    License.rtf Readme.txt VENDINFO.DIZ FILE_ID.DIZ; do
    [ -f "$prog$f" ] || fail "$prog$f was not installed"
done
[ -f "${lib}Tellwick.dcu" ] && [ -f "${lib}Mutewell.dcu" ] || fail "client units missing"
echo "setup-roundtrip: installed into $prog"

# The installed viewer shows what clients print.
: >"$work/viewer-answers.txt"
TELLWICK_DIALOG_ANSWERS=$work/viewer-answers.txt TELLWICK_DIALOG_LOG=$work/viewer.jsonl \
    "${prog}Debugger.exe" &
viewer=$!
"$bin/tellwick" wait --timeout 20 || fail "the installed Debugger.exe did not come up"
"$bin/tellwick" print "roundtrip: hello from tellwick"
"$bin/tellwick" save "$work/pane.txt"
grep -q 'roundtrip: hello from tellwick' "$work/pane.txt" || fail "trace not in the viewer"
echo "setup-roundtrip: the installed viewer shows traces sent with tellwick"

if command -v fpc >/dev/null; then
    mkdir "$work/demo"
    cp "$prog"{Demo.dpr,Demo.res,Unit2.pas,Unit2.dfm} "$work/demo/"
    (cd "$work/demo" && fpc -v0 Demo.dpr >/dev/null) || fail "the installed demo does not build"
    "$work/demo/Demo" "${lib}Mutewell.dcu" >/dev/null || fail "demo with Mutewell.dcu failed"
    "$bin/tellwick" save "$work/pane-mute.txt"
    if grep -q 'Tellwick demo' "$work/pane-mute.txt"; then fail "Mutewell.dcu printed"; fi
    "$work/demo/Demo" "${lib}Tellwick.dcu" || fail "demo with Tellwick.dcu failed"
    "$bin/tellwick" save "$work/pane-demo.txt"
    grep -q 'Texts may hold quotes: .like these.\.' "$work/pane-demo.txt" ||
        fail "the demo's traces are not in the viewer"
    echo "setup-roundtrip: the installed demo prints through Tellwick.dcu, not through Mutewell.dcu"
fi

"$bin/tellwick" close
wait "$viewer" || true
viewer=

# The installed uninstaller removes the installation.
printf 'OK\nOK\n' >"$work/sweeper-answers.txt"
TELLWICK_DIALOG_ANSWERS=$work/sweeper-answers.txt timeout 60 "${prog}Sweeper.exe"
if "$bin/tellwick-reg" query 'HKLM\SOFTWARE\Quorix Software\Tellwick' LibraryPath 2>/dev/null; then
    fail "Sweeper.exe left the installation record"
fi
[ ! -f "${lib}Tellwick.dcu" ] || fail "Sweeper.exe left Tellwick.dcu"
echo "setup-roundtrip: the installed Sweeper.exe removed the installation"
echo "setup-roundtrip: OK"
