#!/usr/bin/env bash
# Runs a command in a Wayland session of its own: KDE's compositor
# (kwin_wayland) on a virtual output of 1280x1024, with a rootless XWayland
# unless --no-xwayland, a session bus, a private XDG_RUNTIME_DIR and the
# mock logind on a private system bus. Everything started here ends with
# the compositor, which ends with the command.
#   wayland-session.sh [--no-xwayland] COMMAND [ARGS...]
# The command sees WAYLAND_DISPLAY, DISPLAY (XWayland's; unset without it),
# DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS (the mock),
# VESPERON_MOCK_LOGIND_LOG and VESPERON_KWIN_LOG (the compositor's output,
# where its scripts print).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mock_logind="$here/../../support/with_mock_logind.py"

xwayland=--xwayland
if [ "${1:-}" = --no-xwayland ]; then
  xwayland=""
  shift
fi
[ "$#" -gt 0 ] || { echo "usage: $0 [--no-xwayland] COMMAND [ARGS...]" >&2; exit 2; }
kwin=$(command -v kwin_wayland) || { echo "wayland-session: kwin_wayland is missing (package kwin-wayland)" >&2; exit 1; }

source "$here/session-folder.sh"
session_folder wayland

# The installed binary carries a file capability (cap_sys_resource) that
# a container may refuse to execute; a plain copy has none.
cp "$kwin" "$workdir/kwin_wayland"
export VESPERON_KWIN_LOG="$workdir/kwin.log"
# Nothing of the machine's own desktop: the session is the compositor's.
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM XDG_SESSION_TYPE \
  XDG_CURRENT_DESKTOP DESKTOP_SESSION
# The compositor's configuration goes to the session's own folders.
export HOME="$workdir/home" XDG_CONFIG_HOME="$workdir/home/.config"
mkdir -p "$XDG_CONFIG_HOME"

# The compositor starts the session with a path and no arguments; what
# the command writes is shown here as it comes.
{
  echo '#!/usr/bin/env bash'
  printf 'exec >>%q 2>&1\n' "$workdir/session.log"
  printf 'status=0; %s || status=$?\n' "$(printf '%q ' "$@")"
  printf 'echo "$status" > %q\n' "$workdir/status"
} >"$workdir/session.sh"
chmod +x "$workdir/session.sh"
: >"$workdir/session.log"
tail -n +1 -f --pid=$$ "$workdir/session.log" &
tail_pid=$!
trap 'kill "$tail_pid" 2>/dev/null || true; rm -rf "$workdir"' EXIT

# shellcheck disable=SC2086
dbus-run-session -- /usr/bin/python3 "$mock_logind" \
  "$workdir/kwin_wayland" --virtual $xwayland --socket vesperon-wayland --width 1280 --height 1024 \
  --no-lockscreen --no-global-shortcuts --no-kactivities --exit-with-session "$workdir/session.sh" \
  >"$VESPERON_KWIN_LOG" 2>&1 || true
sleep 0.2 # the last lines through tail
if [ ! -f "$workdir/status" ]; then
  echo "wayland-session: the session did not run; the compositor said:" >&2
  cat "$VESPERON_KWIN_LOG" >&2
  exit 1
fi
exit "$(cat "$workdir/status")"
