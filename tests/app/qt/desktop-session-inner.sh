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
  for _ in $(seq 1 100); do
    # trayer's panel window appears once it has claimed the tray selection.
    VESPERON_TRAY_WINDOW=$(xdotool search --name '^panel$' 2>/dev/null | head -n1 || true)
    [ -n "$VESPERON_TRAY_WINDOW" ] && break
    kill -0 "$trayer_pid" 2>/dev/null || { echo "desktop-session: trayer exited" >&2; exit 1; }
    sleep 0.1
  done
  [ -n "$VESPERON_TRAY_WINDOW" ] || { echo "desktop-session: trayer showed no window" >&2; exit 1; }
fi

status=0
"$@" || status=$?
exit "$status"
