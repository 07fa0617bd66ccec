#!/usr/bin/env bash
# One row of the end-to-end table: the built `vesperon` binary, unmodified,
# driven through X by xdotool as a user drives it, on the desktop that
# desktop-session.sh provides, against the mock logind.
#   e2e-row.sh VESPERON_BINARY LAYOUT_REGIONS_BINARY ROW
# Rows:
#   shutdown          Set Delay 0:0:2, Shutdown: one PowerOff(false), then the program ends
#   restart           the same with Restart: one Reboot(false), never PowerOff
#   cancel-armed      Cancel while armed: the program ends, no call at all
#   tray-toggle       two clicks on the tray icon hide, then show the window
#   tray-double-click a double click on the tray icon toggles once
#   refused           logind refuses: the error report shows its reason; OK ends the program
#   keep-awake        armed, logind holds the program's idle lock (no desktop service here
#                     takes it), with what is coming; Cancel ends the program and the lock
#   no-tray           no notification area at all: the program runs without the icon,
#                     and docks it when one appears (and again when it restarts)
set -euo pipefail

binary=$1
regions=$2
row=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../support/desktop.sh"

# Never anything but the private bus with the mock on it.
if [ -z "${DBUS_SYSTEM_BUS_ADDRESS:-}" ] || [ "${DBUS_SYSTEM_BUS_ADDRESS}" != "${VESPERON_PRIVATE_SYSTEM_BUS:-}" ]; then
  echo "e2e: refusing to run without the private system bus" >&2
  exit 1
fi

fail() {
  echo "e2e [$row]: FAIL: $*" >&2
  echo "--- program output:" >&2
  cat "$workdir/program.log" >&2 2>/dev/null || true
  echo "--- mock logind log:" >&2
  cat "$VESPERON_MOCK_LOGIND_LOG" >&2 2>/dev/null || true
  exit 1
}

workdir=$(mktemp -d "${TMPDIR:-/tmp}/vesperon-e2e.XXXXXX")
app_pid=""
cleanup() {
  tray_stop
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT

mock() {
  dbus-send --system --print-reply --reply-timeout=5000 --dest=org.freedesktop.login1 \
    /org/freedesktop/login1 "$@"
}

# How often logind was asked for METHOD with interactive=false, and with
# anything at all.
calls() {
  grep -E "^[0-9.]+ $1( |$)" "$VESPERON_MOCK_LOGIND_LOG" | grep -vc " $1 raised: " || true
}
calls_noninteractive() {
  grep -cE "^[0-9.]+ $1 False$" "$VESPERON_MOCK_LOGIND_LOG" || true
}

# The locks the mock logind holds, one a line: "what" "who" "why" "mode".
idle_locks() {
  mock org.freedesktop.login1.Manager.ListInhibitors |
    awk '/struct \{/ { line = "" } /string "/ { sub(/^ *string /, ""); line = line $0 " " } /\}/ { if (line != "") print line; line = "" }'
}

running() {
  kill -0 "$app_pid" 2>/dev/null
}

# Waits up to $1 tenths of a second for the program to end; its status goes
# to $exit_status.
exit_status=""
wait_for_exit() {
  for _ in $(seq 1 "$1"); do
    if ! running; then
      exit_status=0
      wait "$app_pid" || exit_status=$?
      app_pid=""
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Clicks on the middle of a control or radio group item, by its name in
# the layout table.
layout_read < <("$regions")
click() {
  local place=${layout_centre[$1]:?no control named $1 in the layout table}
  # shellcheck disable=SC2086
  xdotool mousemove --window "$window" $place click 1
  sleep 0.2
}

mapped() {
  xwininfo -id "$window" | grep -q 'Map State: IsViewable'
}

wait_mapped() { # $1: yes or no
  for _ in $(seq 1 50); do
    if [ "$1" = yes ] && mapped; then return 0; fi
    if [ "$1" = no ] && ! mapped; then return 0; fi
    sleep 0.1
  done
  return 1
}

# The centre of the program's icon inside trayer's panel, in screen pixels.
tray_icon_centre() {
  [ -n "${VESPERON_TRAY_WINDOW:-}" ] || return 1
  local line geometry size position w h x y
  for _ in $(seq 1 50); do
    line=$(xwininfo -tree -id "$VESPERON_TRAY_WINDOW" | grep -E '^ +0x[0-9a-f]+ "Vesperon"' | head -n1 || true)
    if [ -n "$line" ]; then
      geometry=$(sed -E 's/.*\) +([0-9]+x[0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+).*/\1 \2 \3/' <<<"$line")
      read -r size x y <<<"$geometry"
      w=${size%x*}
      h=${size#*x}
      echo "$((x + w / 2)) $((y + h / 2))"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

start_program() {
  "$binary" >"$workdir/program.log" 2>&1 &
  app_pid=$!
  window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Vesperon$' | head -n1) ||
    fail "the window did not appear"
  # The window at the top left of the screen, with the client size of the layout.
  xwininfo -id "$window" | grep -q 'Width: 513' || fail "the window is not 513 px wide"
  xwininfo -id "$window" | grep -q 'Height: 357' || fail "the window is not 357 px high"
}

arm_delay() { # $1: seconds
  click RadioGroup2.1 # "Set Delay"
  click Edit3        # seconds
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 50 "$1"
  sleep 0.2
  click Button1 # "Activate"
}

case "$row" in
shutdown | restart)
  start_program
  [ "$row" = restart ] && click RadioButton2 # "Restart"
  arm_delay 2
  wait_for_exit 100 || fail "the program did not end after the delay"
  [ "$exit_status" = 0 ] || fail "the program ended with status $exit_status"
  if [ "$row" = shutdown ]; then
    [ "$(calls_noninteractive PowerOff)" = 1 ] || fail "expected exactly one PowerOff(false)"
    [ "$(calls PowerOff)" = 1 ] || fail "expected exactly one PowerOff call"
    [ "$(calls Reboot)" = 0 ] || fail "unexpected Reboot"
  else
    [ "$(calls_noninteractive Reboot)" = 1 ] || fail "expected exactly one Reboot(false)"
    [ "$(calls Reboot)" = 1 ] || fail "expected exactly one Reboot call"
    [ "$(calls PowerOff)" = 0 ] || fail "a restart must never power off"
  fi
  ;;
cancel-armed)
  start_program
  arm_delay 2
  click Button2
  wait_for_exit 30 || fail "Cancel did not end the program"
  [ "$exit_status" = 0 ] || fail "the program ended with status $exit_status"
  sleep 2.5 # past the moment the action would have come
  [ "$(calls PowerOff)" = 0 ] && [ "$(calls Reboot)" = 0 ] || fail "a cancelled action reached logind"
  ;;
tray-toggle | tray-double-click)
  start_program
  centre=$(tray_icon_centre) || fail "the tray icon did not dock"
  # shellcheck disable=SC2086
  if [ "$row" = tray-toggle ]; then
    xdotool mousemove $centre click 1
    wait_mapped no || fail "a click on the tray icon did not hide the window"
    sleep 0.6 # apart from the first, so not a double click
    xdotool mousemove $centre click 1
    wait_mapped yes || fail "a second click on the tray icon did not show the window"
  else
    xdotool mousemove $centre click --repeat 2 --delay 80 1
    wait_mapped no || fail "a double click did not hide the window"
    sleep 1
    mapped && fail "a double click toggled the window twice"
    sleep 0.6
    xdotool mousemove $centre click 1
    wait_mapped yes || fail "a click after the double click did not show the window"
  fi
  running || fail "the program ended"
  click Button2
  wait_for_exit 30 || fail "Cancel did not end the program"
  [ "$(calls PowerOff)" = 0 ] && [ "$(calls Reboot)" = 0 ] || fail "the tray reached logind"
  ;;
refused)
  # Accessibility on, as when a screen reader runs, so the box can be read.
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null ||
    fail "could not switch accessibility on"
  mock org.freedesktop.DBus.Mock.AddMethod string:org.freedesktop.login1.Manager string:PowerOff \
    string:b string: \
    string:'raise dbus.exceptions.DBusException("Not allowed by the test", name="org.freedesktop.DBus.Error.AccessDenied")' \
    >/dev/null
  start_program
  arm_delay 2
  box=""
  for _ in $(seq 1 100); do
    # Not the last countdown's window, the program's one utility window.
    box=$(xdotool search --onlyvisible --name '^Vesperon$' 2>/dev/null | grep -vx "$window" |
      while read -r shown; do
        xprop -id "$shown" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_UTILITY || echo "$shown"
      done | head -n1 || true)
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "no error report appeared"
  sleep 0.5
  running || fail "the program ended before the report was dismissed"
  # Read the box as a screen reader reads it.
  report=$(/usr/bin/python3 "$here/read-dialog.py" 2>&1 || true)
  grep -qE '^(dialog|alert|frame|window): Vesperon$' <<<"$report" || fail "the report is not captioned Vesperon: $report"
  grep -q 'label: .*Not allowed by the test' <<<"$report" || fail "the report does not give logind's reason: $report"
  [ "$(grep -c 'push button:' <<<"$report")" = 1 ] || fail "the report should have one button: $report"
  grep -qE 'push button: &?OK$' <<<"$report" || fail "the report has no OK: $report"
  [ "$(calls PowerOff)" = 1 ] || fail "expected exactly one PowerOff attempt"
  xdotool windowfocus --sync "$box"
  xdotool key Return
  wait_for_exit 50 || fail "the program did not end after OK"
  [ "$exit_status" = 0 ] || fail "the program ended with status $exit_status"
  ;;
keep-awake)
  start_program
  arm_delay 600
  locks=""
  for _ in $(seq 1 50); do
    locks=$(idle_locks)
    [ -n "$locks" ] && break
    sleep 0.1
  done
  [ -n "$locks" ] || fail "logind holds no lock while armed"
  # The idle lock alone, never "sleep": the user's own sleep still happens.
  [ "$(wc -l <<<"$locks")" = 1 ] || fail "expected one lock, got: $locks"
  grep -qE '^"idle" "Vesperon" "Shutdown at [0-9].*" "block" $' <<<"$locks" || fail "not the program's idle lock: $locks"
  click Button2
  wait_for_exit 30 || fail "Cancel did not end the program"
  [ "$exit_status" = 0 ] || fail "the program ended with status $exit_status"
  for _ in $(seq 1 30); do
    [ -z "$(idle_locks)" ] && break
    sleep 0.1
  done
  [ -z "$(idle_locks)" ] || fail "the lock outlived the program: $(idle_locks)"
  ;;
no-tray)
  [ -z "${VESPERON_TRAY_WINDOW:-}" ] || fail "this row needs a desktop without a notification area"
  start_program
  sleep 1
  running || fail "the program did not run without a notification area"
  # A notification area that appears later, or starts again, gets the icon.
  for attempt in first again; do
    tray_start || fail "no notification area started $attempt"
    VESPERON_TRAY_WINDOW=$tray_window
    tray_icon_centre >/dev/null || fail "the icon did not dock in a notification area started $attempt"
    tray_stop
    sleep 0.5
  done
  running || fail "the program ended with its notification area"
  click Button2
  wait_for_exit 30 || fail "Cancel did not end the program"
  [ "$exit_status" = 0 ] || fail "the program ended with status $exit_status"
  ;;
*)
  echo "e2e: no row named $row" >&2
  exit 2
  ;;
esac
echo "e2e [$row]: ok"
