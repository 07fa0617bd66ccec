#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: one Wine prefix in the build
# tree, prepared once and kept alive by a persistent wineserver for the
# whole ctest run, inside a virtual X server (a Wine GUI with no display hangs).
#   scripts/run-windows-tests.sh [BUILD_DIR] [ctest args...]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/windows}")
shift || true

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wineserver=/usr/lib/wine/wineserver

inner() {
  # The server can only be made persistent in an existing prefix folder;
  # otherwise each test program would start, and wait for, one of its own.
  mkdir -p "$WINEPREFIX"
  "$wineserver" -p
  # Prepare the prefix and start Wine's own background processes here, with
  # their output going nowhere: started by the first test instead, they
  # would hold ctest's output pipe open until that test times out.
  echo "Preparing the Wine prefix $WINEPREFIX"
  /usr/lib/wine/wine64 wineboot --init </dev/null >/dev/null 2>&1
  /usr/lib/wine/wine64 cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
  status=0
  ctest --test-dir "$build" --output-on-failure --timeout 300 "$@" || status=$?
  "$wineserver" -k || true
  "$wineserver" -w || true
  return "$status"
}

export -f inner
export build wineserver
"$root/scripts/with-xvfb.sh" bash -c 'inner "$@"' inner "$@"
