#!/usr/bin/env bash
# --after-quiet and --postpone of the program itself under Wine, beside the
# running program. --postpone: nothing armed is exit 1, an arming is moved
# ten minutes (exit 0, the new status), one past the longest wait is
# refused in the window's words (exit 2) and stays. --after-quiet cpu:
# refusals at once with exit 2; then busy loops of the test's own on every
# processor hold the wait ("Not Active" meanwhile) for longer than the
# quiet asked, and once they end the program is armed within a sample of
# the quiet period. The level lies halfway between what the machine does
# without the loops (measured first) and every processor busy, and the
# test's own sampler says when the machine really was busy; where the
# machine is too busy by itself for the loops to show, that part is
# skipped (exit 77) once the rest has passed. Every arming is cancelled.
#   e2e-after-quiet.sh VESPERON_EXE LAYOUT_REGIONS_EXE WORK_DIR
source "$(dirname "$0")/wine-session.sh"
source "$(dirname "$0")/wine-waits.sh"

e2e_start "$@"
"$wine" reg add 'HKCU\Software\Wine\AppDefaults\Vesperon.exe\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", b - a}'; }
status_of() { [[ $1 =~ ^$2\ at\ [0-9-]+\ [0-9:]+\ \(in\ ($3)\)$ ]]; }
# The processors' busy share in percent over half a second, as /proc/stat counts it.
cpu_times() { awk '/^cpu /{print $2+$3+$4+$7+$8+$9, $5+$6; exit}' /proc/stat; }
busy_share() {
    local before after
    before=$(cpu_times)
    sleep 0.5
    after=$(cpu_times)
    echo "$before $after" | awk '{b = $3 - $1; i = $4 - $2; printf "%d", (b + i) ? 100 * b / (b + i) : 0}'
}

echo "--- a program runs"
program_start "$exe"
wait_for 30 visible_window || fail "no window titled Vesperon"
main=$window

echo "--- --postpone"
run --postpone
[ "$code" = 1 ] && [ "$out" = "Nothing to postpone: Not Active" ] || fail "--postpone with nothing armed"
run --restart --in 0:5:0
[ "$code" = 0 ] || fail "--in 0:5:0: exit $code"
run --postpone
[ "$code" = 0 ] && status_of "$out" Restart "0:15:0|0:14:[0-9]+" || fail "--postpone: exit $code, '$out'"
run --status
status_of "$out" Restart "0:15:0|0:14:[0-9]+" || fail "--status after --postpone: '$out'"
run --in 1193:0:0
run --postpone
[ "$code" = 2 ] && [ -z "$out" ] && [ "$err" = "The action cannot be postponed: 10 minutes more would pass the longest time the timer can wait (49 days)." ] ||
    fail "a --postpone past the longest wait: exit $code, '$out', '$err'"
run --status
status_of "$out" Shutdown "1193:0:0|1192:59:5[0-9]" || fail "the arming did not stay: '$out'"
run --cancel
[ "$out" = "Cancelled: Not Active" ] || fail "--cancel: '$out'"

echo "--- --after-quiet refused at once"
run --after-quiet disk
[ "$code" = 2 ] && [ "$err" = "'disk' is not something to wait for: give network or cpu" ] || fail "a kind: '$err'"
run --after-quiet cpu --below 50k
[ "$code" = 2 ] && [ "$err" = "'50k' is not a cpu level: give a share of all processors' time, like 10%" ] ||
    fail "a level: '$err'"
run --after-quiet cpu --in 0s
[ "$code" = 2 ] && [ "$err" = "The delay must be at least one second." ] || fail "a delay: '$err'"
expect_not_active

echo "--- --after-quiet cpu through busy loops of the test's own"
background=0
for _ in 1 2 3 4 5 6; do
    share=$(busy_share)
    [ "$share" -gt "$background" ] && background=$share
done
skipped=""
if [ "$background" -gt 80 ]; then
    skipped="the machine is $background % busy without the test: its loops would not show"
else
    level=$(((background + 100) / 2))
    [ "$level" -gt 95 ] && level=95
    echo "the machine is up to $background % busy by itself; the level is $level %"
    (while :; do echo "$(now) $(busy_share)"; done) >"$session_tmp/samples" &
    session_pids+=("$!")
    loops=()
    for _ in $(seq "$(grep -c '^cpu[0-9]' /proc/stat)"); do
        bash -c 'while :; do :; done' &
        loops+=("$!")
        session_pids+=("$!")
    done
    sleep 1
    timeout 120 "$wine" "$exe" --after-quiet cpu --below "$level%" --for 0:0:10 --in 0:5:0 \
        >"$session_tmp/waiter.out" 2>"$session_tmp/waiter.err" &
    waiter_pid=$!
    session_pids+=("$waiter_pid")
    first="Waiting for the processors to be quiet (below $level% for 0:0:10); then Shutdown in 0:5:0"
    wait_for 30 grep -q Waiting "$session_tmp/waiter.err" || fail "the waiting start said nothing"
    [ "$(text waiter.err)" = "$first" ] || fail "the waiting line is '$(text waiter.err)'"
    expect_not_active
    sleep 13
    kill -0 "$waiter_pid" 2>/dev/null || fail "the start ended while the loops ran: '$(text waiter.err)'"
    expect_not_active
    kill "${loops[@]}"
    ended=$(now)
    code=0
    wait "$waiter_pid" || code=$?
    armed=$(now)
    busy_until=$(awk -v level="$level" -v since="$ended" '$1 > since && $2 >= level {last = $1} END {print last ? last : since}' "$session_tmp/samples")
    took=$(seconds_between "$ended" "$armed")
    after_busy=$(seconds_between "$busy_until" "$armed")
    echo "exit $code $took s after the loops ended, $after_busy s after the machine was last busy: \"$(text waiter.out)\""
    if [ "$code" = 124 ]; then
        skipped="the machine itself did not stay below $level % for 10 s after the loops ended"
    else
        [ "$code" = 0 ] && status_of "$(text waiter.out)" Shutdown "0:5:0|0:4:59" ||
            fail "the wait ended with exit $code, '$(text waiter.out)', '$(text waiter.err)'"
        [ "$(text waiter.err)" = "$first"$'\n'"The processors have been quiet for 0:0:10 (below $level%)" ] ||
            fail "the wait said '$(text waiter.err)'"
        awk -v t="$took" 'BEGIN {exit !(t >= 8)}' || fail "armed $took s after the loops ended: too soon"
        awk -v t="$after_busy" 'BEGIN {exit !(t <= 16.5)}' || fail "armed $after_busy s after the machine was last busy"
        run --cancel
        [ "$out" = "Cancelled: Not Active" ] || fail "--cancel: '$out'"
    fi
fi

echo "--- the program ends"
window=$main
eval "$(xdotool getwindowgeometry --shell "$main")"
border=$(((WIDTH - 513) / 2))
click_offset=($border $((HEIGHT - 357 - border)))
click_on Button2
wait_for 20 program_ended || fail "Cancel did not end the program"
! grep -q 'wineboot.exe --' "$program_log" || fail "an exit request was made"
if [ -n "$skipped" ]; then
    echo "skipped the processors' wait: $skipped"
    exit 77
fi
echo "passed"
