#!/usr/bin/env bash
# --after-exit of the program itself under Wine, beside the running
# program: the start waits for the sleeper (a small exe that ends when the
# script says) by its ID, saying so on standard error, with "Not Active" meanwhile,
# and the program is armed with the given delay within a second of the
# sleeper's end; by name (the .exe left out), the last of two is waited
# for; a start killed while it waits arms nothing; an unknown ID or name
# is refused at once with exit 2. Every arming is cancelled at once.
#   e2e-after-exit.sh VESPERON_EXE LAYOUT_REGIONS_EXE WORK_DIR SLEEPER_EXE
source "$(dirname "$0")/wine-session.sh"
source "$(dirname "$0")/wine-waits.sh"

sleeper=$4
e2e_start "$@"
"$wine" reg add 'HKCU\Software\Wine\AppDefaults\Vesperon.exe\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

ms_between() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%d", (b - a) * 1000}'; }
# A sleeper in the background that ends when told (end_sleeper), so a
# loaded machine's slow starts cannot outlast it: sets sleeper_pid (Wine's
# process), sleeper_id (its Windows process ID) and sleeper_told (the file
# whose making ends it).
start_sleeper() {
    local tag=sleeper-$RANDOM
    sleeper_told=$session_tmp/$tag.told
    "$wine" "$sleeper" 0 --print-id --until-file "Z:${sleeper_told//\//\\}" >"$session_tmp/$tag" 2>/dev/null &
    sleeper_pid=$!
    session_pids+=("$sleeper_pid")
    wait_for 20 grep -q '^[0-9]' "$session_tmp/$tag" || fail "the sleeper did not start"
    sleeper_id=$(text "$tag")
}
end_sleeper() { # TOLD PID: ends that sleeper and waits for its end
    : >"$1"
    wait "$2" || true
}
# The waiting start in the background: sets waiter_pid.
start_waiter() {
    timeout 60 "$wine" "$exe" "$@" >"$session_tmp/waiter.out" 2>"$session_tmp/waiter.err" &
    waiter_pid=$!
    session_pids+=("$waiter_pid")
}
waiting_said() { [ -n "$(text waiter.err)" ]; }

echo "--- a program runs"
program_start "$exe"
wait_for 30 visible_window || fail "no window titled Vesperon"
main=$window

echo "--- by its ID"
start_sleeper
start_waiter --restart --after-exit "$sleeper_id" --in 0:0:45
wait_for 20 waiting_said || fail "the waiting start said nothing"
[ "$(text waiter.err)" = "Waiting for $sleeper_id (vesperon_sleeper.exe) to end; then Restart in 0:0:45" ] ||
    fail "the waiting line is '$(text waiter.err)'"
echo "the waiting start says: $(text waiter.err)"
expect_not_active
end_sleeper "$sleeper_told" "$sleeper_pid"
ended=$(now)
code=0
wait "$waiter_pid" || code=$?
armed_ms=$(ms_between "$ended" "$(now)")
echo "armed $armed_ms ms after the sleeper ended: exit $code, \"$(text waiter.out)\""
[ "$code" = 0 ] && [[ $(text waiter.out) =~ ^Restart\ at\ [0-9-]+\ [0-9:]+\ \(in\ 0:0:(45|44)\)$ ]] ||
    fail "the wait ended with exit $code, '$(text waiter.out)', '$(text waiter.err)'"
[ "$armed_ms" -le 1000 ] || fail "armed $armed_ms ms after the sleeper ended"
run --cancel
[ "$out" = "Cancelled: Not Active" ] || fail "--cancel: '$out'"

echo "--- by its name, the .exe left out: the last of two"
start_sleeper
first_pid=$sleeper_pid
first_told=$sleeper_told
start_sleeper
start_waiter --after-exit vesperon_sleeper --in 0:5:0
wait_for 20 waiting_said || fail "the waiting start said nothing"
echo "the waiting start says: $(text waiter.err)"
[[ $(text waiter.err) =~ ^"Waiting for vesperon_sleeper ("[0-9]+", "[0-9]+") to end; then Shutdown in 0:5:0"$ ]] ||
    fail "the waiting line is '$(text waiter.err)'"
end_sleeper "$first_told" "$first_pid"
sleep 0.5
kill -0 "$waiter_pid" 2>/dev/null || fail "the start ended with the first of two sleepers"
expect_not_active
end_sleeper "$sleeper_told" "$sleeper_pid"
ended=$(now)
code=0
wait "$waiter_pid" || code=$?
armed_ms=$(ms_between "$ended" "$(now)")
echo "armed $armed_ms ms after the last sleeper ended: exit $code, \"$(text waiter.out)\""
[ "$code" = 0 ] && [[ $(text waiter.out) =~ ^Shutdown\ at\ [0-9-]+\ [0-9:]+\ \(in\ 0:(5:0|4:59)\)$ ]] ||
    fail "the wait ended with exit $code, '$(text waiter.out)', '$(text waiter.err)'"
[ "$armed_ms" -le 1000 ] || fail "armed $armed_ms ms after the last sleeper ended"
run --cancel
[ "$out" = "Cancelled: Not Active" ] || fail "--cancel: '$out'"

echo "--- a start ended while it waits arms nothing"
start_sleeper
start_waiter --after-exit "$sleeper_id" --in 0:0:30
wait_for 20 waiting_said || fail "the waiting start said nothing"
kill "$waiter_pid"
wait "$waiter_pid" 2>/dev/null || true
end_sleeper "$sleeper_told" "$sleeper_pid"
sleep 1.5
expect_not_active
[ "$(prefix_programs Vesperon.exe)" = 1 ] || fail "$(prefix_programs Vesperon.exe) Vesperon programs run, not 1"

echo "--- refused at once: an unknown ID or name"
run --after-exit 4294967291
[ "$code" = 2 ] && [ -z "$out" ] && [ "$err" = "No process with the ID 4294967291 is running" ] ||
    fail "an unknown ID: exit $code, '$out', '$err'"
run --after-exit no-such-program.exe
[ "$code" = 2 ] && [ -z "$out" ] && [ "$err" = "No process named 'no-such-program.exe' is running" ] ||
    fail "an unknown name: exit $code, '$out', '$err'"
run --after-exit 1 --at 23:00
[ "$code" = 2 ] && [ "$err" = "'--after-exit' goes with --in DURATION, not with --at" ] ||
    fail "with --at: exit $code, '$out', '$err'"
expect_not_active

echo "--- the program ends"
window=$main
eval "$(xdotool getwindowgeometry --shell "$main")"
border=$(((WIDTH - 513) / 2))
click_offset=($border $((HEIGHT - 357 - border)))
click_on Button2
wait_for 20 program_ended || fail "Cancel did not end the program"
! grep -q 'wineboot.exe --' "$program_log" || fail "an exit request was made"
echo "the program ended and made no exit request"
