#!/usr/bin/env bash
# The inner half of desktop-session.sh, run on the virtual display with
# both buses up: starts the notification area, runs the command, stops the
# notification area.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../support/desktop.sh"

trap tray_stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

export VESPERON_TRAY_WINDOW=""
if [ -n "${VESPERON_WITH_TRAY:-}" ]; then
  tray_start || { echo "desktop-session: no notification area" >&2; exit 1; }
  VESPERON_TRAY_WINDOW=$tray_window
fi

status=0
"$@" || status=$?
exit "$status"
