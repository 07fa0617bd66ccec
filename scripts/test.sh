#!/usr/bin/env bash
# Installs what is missing, builds everything (Linux, Linux under the
# sanitizers, and the Windows cross build) and runs every test: the Windows
# test programs under Wine inside a virtual X server.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh"

# Nothing here may reach the machine's real system bus: a test that needs
# one starts a private bus of its own and points this variable at it.
unset DBUS_SYSTEM_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS

jobs=$(nproc)
for preset in linux linux-asan windows; do
  echo "==== build: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$jobs"
done

status=0
echo "==== tests: linux"
ctest --preset linux --timeout 300 || status=1
echo "==== tests: linux-asan (AddressSanitizer, UndefinedBehaviorSanitizer)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset linux-asan --timeout 600 || status=1
echo "==== tests: windows (under Wine)"
"$root/scripts/run-windows-tests.sh" "$root/build/windows" || status=1

if [ "$status" -eq 0 ]; then
  echo "==== all test runs passed"
else
  echo "==== some test runs FAILED"
fi
exit "$status"
