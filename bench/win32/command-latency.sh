#!/usr/bin/env bash
# How long a command-line start of Vesperon.exe takes under Wine, from the
# start of `wine Vesperon.exe ARGS` to its exit, beside the program's own
# start-up (launch to its window), RUNS times each, in a virtual display and
# a Wine prefix of the benchmark's own with one wineserver kept running:
#   --version            answered by the start itself: what Wine's process costs
#   --status, --in 1:0:0 handed to the running program (target: under 2 s)
#   --in 1:0:0, none running: the start starts the program, hands it the
#                        command and returns
# Every arming is cancelled at once, and the program is closed with its
# Cancel button.
#   bench/win32/command-latency.sh [BUILD_DIR] [RUNS]
source "$(dirname "$0")/wine-bench.sh" "$@"
runs=${2:-5}

regions=$build/tests/support/layout_regions.exe
need_built "$exe" "$regions"
session_start "$build/bench/win32/command/prefix"
layout_from "$regions"
"$wineserver" -p || true

# One start to its exit; sets took_ms and fails on an unexpected exit code.
timed() { # expected_code args...
    local expected=$1 started=$EPOCHREALTIME code=0
    shift
    timeout 20 "$wine" "$exe" "$@" >/dev/null 2>&1 || code=$?
    took_ms=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN {printf "%d", (b - a) * 1000}')
    [ "$code" = "$expected" ] || { echo "Vesperon.exe $*: exit $code, not $expected" >&2; exit 1; }
}
quiet() { "$wine" "$exe" "$@" >/dev/null 2>&1 || true; }
close_window() {
    wait_for 30 visible_window || { echo "no window" >&2; exit 1; }
    click_on Button2 # "Cancel"
    wait_for 30 no_program || { echo "the program did not end" >&2; exit 1; }
}
no_program() { [ "$(prefix_programs Vesperon.exe)" = 0 ]; }
report() { # label values...: the values in ms, sorted, and their median
    local label=$1
    shift
    local sorted
    sorted=$(printf '%s\n' "$@" | sort -n)
    printf '%-44s %s; median %s ms\n' "$label" "$(echo $sorted | tr ' ' ',')" \
        "$(echo "$sorted" | sed -n "$((($# + 1) / 2))p")"
}

quiet --version # a first start brings up Wine's own services; not counted

launch=()
for _ in $(seq 1 "$runs"); do
    started=$EPOCHREALTIME
    "$wine" "$exe" >/dev/null 2>&1 &
    pid=$!
    session_pids+=("$pid")
    wait_for 60 visible_window || { echo "no window within 60 s" >&2; exit 1; }
    launch+=("$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN {printf "%d", (b - a) * 1000}')")
    click_on Button2
    wait "$pid" || true
done

version=()
for _ in $(seq 1 "$runs"); do
    timed 0 --version
    version+=("$took_ms")
done

"$wine" "$exe" >/dev/null 2>&1 &
session_pids+=("$!")
wait_for 60 visible_window || { echo "no window within 60 s" >&2; exit 1; }
status=()
arm=()
for _ in $(seq 1 "$runs"); do
    timed 1 --status
    status+=("$took_ms")
    timed 0 --in 1:0:0
    arm+=("$took_ms")
    quiet --cancel
done
close_window

starting=()
for _ in $(seq 1 "$runs"); do
    timed 0 --in 1:0:0
    starting+=("$took_ms")
    quiet --cancel
    close_window
done

echo "Vesperon.exe under Wine, $runs runs each (ms, from start to exit unless said):"
report "launch to window, no arguments" "${launch[@]}"
report "--version (no program needed)" "${version[@]}"
report "--status, handed to the running program" "${status[@]}"
report "--in 1:0:0, handed to the running program" "${arm[@]}"
report "--in 1:0:0, starting the program" "${starting[@]}"
slowest=$(printf '%s\n' "${status[@]}" "${arm[@]}" | sort -n | tail -n1)
echo "slowest handed-over command: $slowest ms; target under 2000 ms: $([ "$slowest" -lt 2000 ] && echo met || echo MISSED)"
