#!/usr/bin/env bash
# Runs a command against a private system bus on which python-dbusmock's
# logind template stands in for systemd-logind, so a power-off or reboot
# request made by the command is only recorded, never carried out.
#   tests/support/with-mock-logind.sh COMMAND [ARGS...]
# The command sees:
#   DBUS_SYSTEM_BUS_ADDRESS      the private bus
#   VESPERON_PRIVATE_SYSTEM_BUS  the same address (test programs compare the two)
#   VESPERON_MOCK_LOGIND_LOG     dbusmock's log of the calls it received
# If the private bus or the mock cannot be set up, the command is not run and
# the script exits non-zero: there is no fallback to the real system bus.
# Exit status: the command's.
set -euo pipefail

if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
config="$here/mock-logind/system-bus.conf"
python=/usr/bin/python3 # Debian's, which has python3-dbusmock

fail() {
  echo "with-mock-logind: $*" >&2
  exit 1
}

workdir=$(mktemp -d "${TMPDIR:-/tmp}/vesperon-mock-logind.XXXXXX")
daemon_pid=""
mock_pid=""
watchdog_pid=""
command_pid=""

# Alive and not merely a zombie waiting for an init that is slow to reap it.
running() {
  local state
  state=$(sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

cleanup() {
  local pid
  for pid in "$command_pid" "$watchdog_pid" "$mock_pid" "$daemon_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  # The mock is our child and can be reaped; the daemon forked away from us,
  # so poll until it is gone (at most about 5 s).
  [ -n "$command_pid" ] && wait "$command_pid" 2>/dev/null || true
  [ -n "$mock_pid" ] && wait "$mock_pid" 2>/dev/null || true
  if [ -n "$daemon_pid" ]; then
    for _ in $(seq 1 50); do
      running "$daemon_pid" || break
      sleep 0.1
    done
    running "$daemon_pid" && kill -KILL "$daemon_pid" 2>/dev/null || true
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Never let an inherited address be used by anything started below.
unset DBUS_SYSTEM_BUS_ADDRESS VESPERON_PRIVATE_SYSTEM_BUS VESPERON_MOCK_LOGIND_LOG

[ -r "$config" ] || fail "bus configuration $config is missing"
command -v dbus-daemon >/dev/null || fail "dbus-daemon is not installed"
command -v dbus-send >/dev/null || fail "dbus-send is not installed"
[ -x "$python" ] || fail "$python is not installed"

# --fork returns once the daemon listens; it prints its address, then its pid.
dbus-daemon --config-file="$config" --fork --print-address=1 --print-pid=1 \
  >"$workdir/bus" 2>"$workdir/bus.err" </dev/null ||
  fail "dbus-daemon did not start: $(cat "$workdir/bus.err")"
address=$(sed -n 1p "$workdir/bus")
daemon_pid=$(sed -n 2p "$workdir/bus")
[[ "$daemon_pid" =~ ^[0-9]+$ ]] || { daemon_pid=""; fail "dbus-daemon gave no pid"; }
[[ "$address" == unix:* ]] || fail "dbus-daemon gave no address"

# If this script is killed outright (SIGKILL, as a test timeout may do), the
# trap cannot run; a detached watcher then stops the daemon and tidies up.
# The mock quits by itself when its bus goes away.
setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; kill "$2" 2>/dev/null; rm -rf "$3"' \
  watchdog "$$" "$daemon_pid" "$workdir" </dev/null >/dev/null 2>&1 &
watchdog_pid=$!

export DBUS_SYSTEM_BUS_ADDRESS="$address"
export VESPERON_PRIVATE_SYSTEM_BUS="$address"
log="$workdir/logind.log"
: >"$log"

"$python" -m dbusmock --system --template logind -l "$log" \
  </dev/null >"$workdir/mock.out" 2>&1 &
mock_pid=$!

# Ready when the logind name answers on the mock's own interface: that also
# proves what owns the name is dbusmock and not something else.
ready=""
for _ in $(seq 1 100); do
  kill -0 "$mock_pid" 2>/dev/null || fail "dbusmock exited: $(cat "$workdir/mock.out")"
  if dbus-send --bus="$address" --print-reply --reply-timeout=2000 \
    --dest=org.freedesktop.login1 /org/freedesktop/login1 \
    org.freedesktop.DBus.Mock.GetCalls >/dev/null 2>&1; then
    ready=yes
    break
  fi
  sleep 0.1
done
[ -n "$ready" ] || fail "the mock logind did not appear on $address within 10 s: $(cat "$workdir/mock.out")"

export VESPERON_MOCK_LOGIND_LOG="$log"

# In the background, so that a signal reaches the trap at once instead of
# after the command ends; stdin is passed on explicitly, as a background job
# would otherwise get /dev/null.
status=0
"$@" <&0 &
command_pid=$!
wait "$command_pid" || status=$?
command_pid=""
exit "$status"
