#!/usr/bin/env bash
# What Vesperon.exe --after-exit and --after-quiet cost under Wine while they
# wait: wake-ups per second (context switches of all the threads of its Wine
# process) and CPU time, waiting by ID and by name for the tests' sleeper
# and for a quiet network and processors, beside the
# sleeper itself, a Wine process that only sleeps (Wine's own floor). In a
# virtual display and a Wine prefix of the benchmark's own; the sleeper
# outlives the run and the waits are ended before it, so nothing is armed.
#   bench/win32/after-exit-idle.sh [BUILD_DIR] [SECONDS]
source "$(dirname "$0")/wine-bench.sh" "$@"
seconds=${2:-30}

sleeper=$build/tests/process/vesperon_sleeper.exe
need_built "$exe" "$sleeper"

session_start "$build/bench/win32/after-exit-prefix"
"$wineserver" -p || true

# Context switches of every thread of a process so far, and its CPU ms.
switches() {
    local n=0 file
    for file in /proc/"$1"/task/*/status; do
        n=$((n + $(awk '/^(non)?voluntary_ctxt_switches/ {s += $2} END {print s}' "$file")))
    done
    echo "$n"
}
cpu_ms() { awk -v hz="$(getconf CLK_TCK)" '{sub(/.*\) /, ""); split($0, f, " "); print (f[12] + f[13]) * 1000 / hz}' "/proc/$1/stat"; }
measure() { # what pid
    sleep 5 # past its start, which in a fresh prefix takes seconds
    local s0 c0 s1 c1
    s0=$(switches "$2")
    c0=$(cpu_ms "$2")
    sleep "$seconds"
    s1=$(switches "$2")
    c1=$(cpu_ms "$2")
    awk -v w="$1" -v a="$s0" -v b="$s1" -v c="$c0" -v d="$c1" -v t="$seconds" \
        'BEGIN {printf "  %-26s%10.2f wake-ups/s%10.0f CPU ms\n", w, (b - a) / t, d - c}'
}

"$wine" "$sleeper" $(((seconds * 3 + 60) * 1000)) --print-id >"$session_tmp/id" 2>/dev/null &
sleeper_pid=$!
session_pids+=("$sleeper_pid")
wait_for 30 grep -q '^[0-9]' "$session_tmp/id" || { echo "the sleeper did not start" >&2; exit 1; }
id=$(tr -d '\r' <"$session_tmp/id")

# Not counted: the first start in a fresh prefix sets Wine's services up,
# and that busies the next starts for seconds too.
"$wine" "$exe" --version >/dev/null 2>&1

echo "Under Wine, $seconds s each: wake-ups per second (all threads of the Wine process), and CPU time"
measure "the sleeper (Sleep only)" "$sleeper_pid"
for target in "$id" vesperon_sleeper; do
    "$wine" "$exe" --after-exit "$target" --in 1:0:0 >/dev/null 2>"$session_tmp/waiting" &
    waiter=$!
    session_pids+=("$waiter")
    measure "--after-exit $target" "$waiter"
    kill -0 "$waiter" 2>/dev/null || { echo "the wait ended: $(cat "$session_tmp/waiting")" >&2; exit 1; }
    kill "$waiter"
    wait "$waiter" 2>/dev/null || true
done
# --after-quiet reads the counters every 2 seconds and sleeps between: half
# a wake-up a second is its floor. A day's quiet asked: no wait ends.
for kind in network cpu; do
    "$wine" "$exe" --after-quiet "$kind" --for 24:0:0 --in 1:0:0 >/dev/null 2>"$session_tmp/waiting" &
    waiter=$!
    session_pids+=("$waiter")
    measure "--after-quiet $kind" "$waiter"
    kill -0 "$waiter" 2>/dev/null || { echo "the wait ended: $(cat "$session_tmp/waiting")" >&2; exit 1; }
    kill "$waiter"
    wait "$waiter" 2>/dev/null || true
done
