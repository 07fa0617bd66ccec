#!/usr/bin/env bash
# How late the exit request comes under Wine with no window manager: the
# program is armed with a 5-second delay (Set Delay, 0 h 0 min 5 s,
# Activate) and the time from the click on Activate to the request is
# measured, RUNS times. With no window manager, Wine waits two seconds for
# each managed window it hides ("wait_for_withdrawn_state ... wait timed
# out"), so any window call made before the request delays it that much.
#
# The request is the real one: Wine answers ExitWindowsEx by starting
# wineboot to end the session of the prefix it runs in (forced, as the
# program asks: `wineboot.exe --kill`), and the process trace
# (WINEDEBUG=+process) shows that command the moment the request is made. So the
# program runs only in a Wine prefix of this script's own, made afresh in
# WORK_DIR, on a virtual display of its own. Each line Wine writes is
# stamped as it arrives (the traces are kept in WORK_DIR as run-N.log);
# Activate is stamped as xdotool ends, having sent the button's release.
#   bench/win32/request-latency.sh [BUILD_DIR] [RUNS] [WORK_DIR]
source "$(dirname "$0")/wine-bench.sh" "$@"
runs=${2:-3}
work=$(realpath -m "${3:-$build/bench/win32/request-latency}")

readonly delay_s=5
regions=$build/tests/support/layout_regions.exe
need_built "$exe" "$regions"

# A fresh prefix, and only ever this one: the request ends its session.
prefix=$work/prefix
case $prefix in
"$build"/* | /tmp/*) ;;
*) echo "refusing a prefix outside the build tree or /tmp: $prefix" >&2; exit 1 ;;
esac
rm -rf "$prefix"
session_start "$prefix"
[ "$WINEPREFIX" = "$prefix" ] || { echo "the Wine prefix is not this script's own" >&2; exit 1; }
layout_from "$regions"

# Copies standard input to standard output, each line after the time it
# arrived (seconds since the epoch, to the microsecond).
stamp_lines() {
    local line
    while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done
}

# Sets each of the delay's three fields to its value, as a user would.
type_into() { # field value
    click_on "$1"
    xdotool key End BackSpace BackSpace BackSpace type "$2"
}

# One run: the program armed, and the time from Activate to the request.
# Sets latency_ms, and withdrawn_waits (Wine's two-second waits before it).
measure() {
    local log=$work/run-$1.log pipe=$session_tmp/run-$1.pipe
    mkfifo "$pipe"
    stamp_lines <"$pipe" >"$log" &
    session_pids+=("$!")
    WINEDEBUG=+process "$wine" "$exe" >/dev/null 2>"$pipe" &
    program_pid=$!
    session_pids+=("$program_pid")
    wait_for 60 visible_window || { echo "no window appeared" >&2; exit 1; }
    click_on RadioGroup2.1 # "Set Delay"
    type_into Edit1 0
    type_into Edit2 0
    type_into Edit3 "$delay_s"
    local -a place
    read -r -a place <<<"${layout_centre[Button1]}" # "Activate"
    # A button acts on its release. xdotool spends some 60 ms starting up
    # (and `click` sleeps 100 ms after the release), so the release is a
    # command of its own, the last thing it does before it ends.
    xdotool mousemove --window "$window" "${place[0]}" "${place[1]}" mousedown 1
    xdotool mouseup 1
    local activated=$EPOCHREALTIME
    echo "$activated Activate clicked" >"$work/run-$1.activated"
    wait_for $((delay_s + 30)) program_ended || { echo "the program did not end" >&2; exit 1; }
    wait "$program_pid" || true
    "$wineserver" -w # the session ends with the request
    local requested
    requested=$(awk '/cmdline L"[^"]*wineboot\.exe/ {print $1; exit}' "$log")
    [ -n "$requested" ] || { echo "no exit request reached Wine (see $log)" >&2; exit 1; }
    latency_ms=$(awk -v a="$activated" -v r="$requested" 'BEGIN {printf "%d", (r - a) * 1000 + 0.5}')
    withdrawn_waits=$(awk -v a="$activated" -v r="$requested" \
        '$1 >= a && $1 <= r && /wait_for_withdrawn_state/ && /timed out/' "$log" | wc -l)
}

echo "Exit request after Activate, a ${delay_s} s delay, Wine with no window manager ($runs runs)"
latencies=()
for run in $(seq 1 "$runs"); do
    measure "$run"
    late=$((latency_ms - delay_s * 1000))
    echo "run $run: ${latency_ms} ms after Activate, ${late} ms late; Wine waited for a withdrawn window ${withdrawn_waits} times before it"
    latencies+=("$late")
done
sorted=$(printf '%s\n' "${latencies[@]}" | sort -n)
median=$(echo "$sorted" | sed -n "$(((runs + 1) / 2))p")
echo "lateness of the request (ms): $(echo $sorted); median ${median} ms; target under 500 ms: $([ "$median" -lt 500 ] && echo met || echo MISSED)"
