#!/usr/bin/env bash
# Passes when the logind test program refuses to run in the environment it
# is given: a non-zero exit, the refusal message, and no test started.
#   tests/power/expect-refusal.sh TEST_PROGRAM
set -uo pipefail
[ "$#" -eq 1 ] || { echo "usage: $0 TEST_PROGRAM" >&2; exit 2; }

output=$("$1" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -eq 0 ]; then
  echo "expect-refusal: the program ran (exit status 0)" >&2
  exit 1
fi
if [ "$status" -ge 128 ]; then
  echo "expect-refusal: the program died of signal $((status - 128))" >&2
  exit 1
fi
if ! grep -q "refusing to run" <<<"$output"; then
  echo "expect-refusal: no refusal message" >&2
  exit 1
fi
if grep -q '^\[ RUN' <<<"$output"; then
  echo "expect-refusal: a test started" >&2
  exit 1
fi
exit 0
