#!/usr/bin/env bash
# The inner half of desktop-session.sh, run with both buses up: starts the
# tray host, waits until it has claimed the notification area, runs the
# command, stops the tray host.
set -euo pipefail

trayer_pid=""
cleanup() {
  if [ -n "$trayer_pid" ]; then
    kill "$trayer_pid" 2>/dev/null || true
    wait "$trayer_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

export VESPERON_TRAY_WINDOW=""
if [ -n "${VESPERON_WITH_TRAY:-}" ]; then
  # Bottom right, out of the way of the window at (0, 0).
  trayer --edge bottom --align right --widthtype request --height 32 --SetDockType false \
    --SetPartialStrut false --transparent false >/dev/null 2>&1 &
  trayer_pid=$!
  screen=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null || true)
  : "$screen"
  for _ in $(seq 1 100); do
    # The notification area exists once a window owns its selection.
    if xprop -root 2>/dev/null | grep -q . && xdotool search --classname trayer >/dev/null 2>&1; then
      VESPERON_TRAY_WINDOW=$(xdotool search --classname trayer | head -n1)
      break
    fi
    kill -0 "$trayer_pid" 2>/dev/null || { echo "desktop-session: trayer exited" >&2; exit 1; }
    sleep 0.1
  done
  [ -n "$VESPERON_TRAY_WINDOW" ] || { echo "desktop-session: trayer showed no window" >&2; exit 1; }
fi

status=0
"$@" || status=$?
exit "$status"
