#!/usr/bin/env bash
# Installs what is missing, builds everything (Linux, Linux under the
# sanitizers, and the Windows cross build) and runs every test: the Windows
# test programs under Wine on a virtual display, then builds the release
# files once more in another folder and checks that they are the same
# bytes. Ends with how long each phase took, so a slow phase shows in every
# log.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Nothing here may reach the machine's real system bus: a test that needs
# one starts a private bus of its own and points this variable at it.
unset DBUS_SYSTEM_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS

names=()
results=()
failed=0
# phase NAME COMMAND...: runs and times one phase; a failed phase fails the
# run, and the phases after it still run.
phase() {
  local name=$1 start=$SECONDS result=ok
  shift
  echo "==== $name"
  "$@" || { result=FAILED; failed=1; }
  names+=("$name")
  results+=("$(printf '%d:%02d  %s' $(((SECONDS - start) / 60)) $(((SECONDS - start) % 60)) "$result")")
  [ "$result" = ok ]
}

# Each test run leaves its results here; the summary counts them.
results_dir=$root/build/test-results
rm -rf "$results_dir"
mkdir -p "$results_dir"
count() { # ATTRIBUTE: its sum over the test runs' JUnit files
  local file total=0 n
  for file in "$results_dir"/*.xml; do
    [ -f "$file" ] || continue
    n=$(sed -n "s/^[[:space:]]*$1=\"\([0-9]*\)\".*/\1/p" "$file" | head -n1)
    total=$((total + ${n:-0}))
  done
  echo "$total"
}

summary() {
  echo "==== phase durations"
  local i
  for i in "${!names[@]}"; do printf '%-18s %s\n' "${names[$i]}" "${results[$i]}"; done
  printf '%-18s %d:%02d\n' total $((SECONDS / 60)) $((SECONDS % 60))
  local tests failures skipped
  tests=$(count tests)
  failures=$(count failures)
  skipped=$(count skipped)
  echo "tests: $((tests - failures - skipped)) passed, $failures failed, $skipped skipped"
}
trap summary EXIT

phase setup "$root/scripts/setup.sh" || exit 1

built=()
for preset in linux linux-asan windows; do
  # The workflow preset configures and builds.
  if phase "build $preset" cmake --workflow --preset "$preset"; then built+=("$preset"); fi
done

for preset in "${built[@]}"; do
  case $preset in
  windows)
    phase "tests windows" "$root/scripts/run-windows-tests.sh" "$root/build/windows" \
      --output-junit "$results_dir/windows.xml" || true
    ;;
  linux-asan)
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      phase "tests $preset" ctest --preset "$preset" --output-junit "$results_dir/$preset.xml" || true
    ;;
  *) phase "tests $preset" ctest --preset "$preset" --output-junit "$results_dir/$preset.xml" || true ;;
  esac
done

# The release files come out the same bytes from a second build of the
# tree in another folder, at another time.
if [[ " ${built[*]} " == *" linux "* && " ${built[*]} " == *" windows "* ]]; then
  phase "release bytes" "$root/tests/release/same-bytes.sh" "$root" || true
fi

if [ "$failed" -eq 0 ] && [ "${#built[@]}" -eq 3 ]; then
  echo "==== all test runs passed"
else
  echo "==== some builds or test runs FAILED"
  exit 1
fi
