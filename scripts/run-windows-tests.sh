#!/usr/bin/env bash
# Runs the Windows build's tests under Wine on a virtual display (a Wine GUI
# with no display hangs): one Wine prefix in the build tree, with one
# persistent wineserver and one desktop for the whole ctest run.
#   scripts/run-windows-tests.sh [BUILD_DIR] [ctest args...]
# The prefix is prepared here rather than by a test: ctest runs the test
# programs under Wine to list their tests before it runs any test.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/windows}")
shift || true

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

if [ -z "${VESPERON_WINE_DISPLAY:-}" ]; then
  VESPERON_WINE_DISPLAY=1 exec "$root/tests/support/virtual-display.sh" bash "$0" "$build" "$@"
fi

# Everything started here outlives its command, so its output goes nowhere:
# a process holding the output pipe of ctest, or of a test, keeps it waiting.
quiet() { "$@" </dev/null >/dev/null 2>&1; }

# The server can only be made persistent in an existing prefix folder;
# otherwise each test program would start, and wait for, one of its own.
mkdir -p "$WINEPREFIX"
quiet "$wineserver" -p
echo "Preparing the Wine prefix $WINEPREFIX"
quiet "$wine" wineboot --init

# One desktop for the whole run. Wine closes a desktop a second after the
# last program on it has gone; the next test program to open a window then
# starts a new explorer.exe /desktop, which inherits that test's standard
# error, and ctest waits for the test until that explorer ends too, some
# 20 s later, by which time the desktop has closed again. A program that
# stays on the desktop keeps it: cmd.exe reading commands from a pipe that
# it holds open itself, so it never ends. Its first command makes sure of
# the desktop, starting its explorer here, with the output going nowhere.
keeper=$WINEPREFIX/desktop-keeper
rm -f "$keeper" "$keeper.ready"
mkfifo "$keeper"
"$wine" cmd.exe <>"$keeper" >/dev/null 2>&1 &
ready="Z:${keeper//\//\\}.ready"
echo "echo ready>\"$ready\"" >"$keeper"
for _ in $(seq 1 600); do
  [ -s "$keeper.ready" ] && break
  sleep 0.1
done
[ -s "$keeper.ready" ] || { echo "The Wine desktop did not start" >&2; exit 1; }

status=0
# Two at a time: the tests that need the desktop to themselves say so (RUN_SERIAL).
# Now and then Wine fails to start a test program at all (it ends within
# some 30 ms, having printed nothing, not even the test framework's first
# line): such a test runs once more. A test that fails when it has run
# fails again.
ctest --test-dir "$build" --output-on-failure --timeout 120 -j2 --repeat until-pass:2 "$@" || status=$?
quiet "$wineserver" -k || true
quiet "$wineserver" -w || true
rm -f "$keeper" "$keeper.ready"
exit "$status"
