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
support="$here/../../support"
mock_logind="$support/with_mock_logind.py"

tray=yes
if [ "${1:-}" = --no-tray ]; then
  tray=""
  shift
fi
[ "$#" -gt 0 ] || { echo "usage: $0 [--no-tray] COMMAND [ARGS...]" >&2; exit 2; }
[ -x "$mock_logind" ] || [ -r "$mock_logind" ] || { echo "desktop-session: $mock_logind is missing" >&2; exit 1; }

source "$here/session-folder.sh"
session_folder desktop
# No desktop settings of the machine: the program sees a plain X desktop.
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION QT_QPA_PLATFORM
export VESPERON_WITH_TRAY="$tray"

status=0
bash "$support/virtual-display.sh" \
  dbus-run-session -- /usr/bin/python3 "$mock_logind" bash "$here/desktop-session-inner.sh" "$@" || status=$?
exit "$status"
