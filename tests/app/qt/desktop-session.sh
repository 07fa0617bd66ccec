#!/usr/bin/env bash
# Runs a command on a desktop of its own: a virtual X server, `trayer` as
# the notification area, a session bus, a private XDG_RUNTIME_DIR, and a
# private system bus on which python-dbusmock's logind stands in for the
# real one. Everything started here is stopped by its pid on the way out.
#   desktop-session.sh [--no-tray] COMMAND [ARGS...]
# The command sees DISPLAY, DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS
# (the mock), VESPERON_MOCK_LOGIND_LOG, and VESPERON_TRAY_WINDOW (the
# trayer window id, empty with --no-tray).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mock_logind="$here/../../support/with_mock_logind.py"

tray=yes
if [ "${1:-}" = --no-tray ]; then
  tray=""
  shift
fi
[ "$#" -gt 0 ] || { echo "usage: $0 [--no-tray] COMMAND [ARGS...]" >&2; exit 2; }
[ -x "$mock_logind" ] || [ -r "$mock_logind" ] || { echo "desktop-session: $mock_logind is missing" >&2; exit 1; }

workdir=$(mktemp -d "${TMPDIR:-/tmp}/vesperon-desktop.XXXXXX")
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# -displayfd picks a free display and writes its number once it serves.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$workdir/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "desktop-session: Xvfb did not start: $(cat "$workdir/xvfb.log")" >&2; exit 1; }
  sleep 0.1
done
[ -s "$workdir/display" ] || { echo "desktop-session: Xvfb reported no display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$workdir/display")"

mkdir -m 700 "$workdir/runtime"
export XDG_RUNTIME_DIR="$workdir/runtime"
# No desktop settings of the machine: the program sees a plain X desktop.
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION QT_QPA_PLATFORM
export VESPERON_WITH_TRAY="$tray"

status=0
dbus-run-session -- /usr/bin/python3 "$mock_logind" bash "$here/desktop-session-inner.sh" "$@" || status=$?
exit "$status"
