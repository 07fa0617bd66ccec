#!/usr/bin/env bash
# The command line of the program itself under Wine, which hands a GUI
# program the standard handles of its caller: with no program, --status
# and --cancel say "Not Active" and start none; a second start hands its
# command to the running program, which carries it out as a user would (its
# status then reads as when the user armed it by hand) and prints the
# answer with the exit code, also in the caller's console when it is given
# no standard handles; a refused value changes nothing; a start with no
# arguments only brings the running one forward; with no program, --in
# starts one and returns while it goes on, and two such starts at once
# leave one program; with windows Wine manages (whose hiding waits two
# seconds), --cancel is answered at once and its exit code is the truth.
# Nothing armed is left to fire: every arming is
# cancelled within seconds, and each start is given twenty (a cold Wine
# start on a loaded machine takes seven).
#   e2e-command.sh VESPERON_EXE LAYOUT_REGIONS_EXE WORK_DIR CONSOLE_HOST_EXE
source "$(dirname "$0")/wine-session.sh"

console_host=$4
e2e_start "$@"
# With no window manager Wine waits two seconds each time a window it
# manages is hidden (the countdown, at --cancel): it draws these itself.
"$wine" reg add 'HKCU\Software\Wine\AppDefaults\Vesperon.exe\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

# One start, to its end: sets code, out, err (without Wine's CRs) and took_ms.
run() { # tag args...
    local tag=$1 started=$EPOCHREALTIME
    shift
    code=0
    timeout 20 "$wine" "$exe" "$@" >"$session_tmp/$tag.out" 2>"$session_tmp/$tag.err" || code=$?
    out=$(tr -d '\r' <"$session_tmp/$tag.out")
    err=$(tr -d '\r' <"$session_tmp/$tag.err")
    took_ms=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN {printf "%d", (b - a) * 1000}')
    said="Vesperon.exe $*"
}
vesperon() { run start "$@"; }
# expect CODE OUT_PATTERN [ERR_PATTERN]: what the last start said, whole.
expect() {
    if [ "$code" != "$1" ] || ! [[ $out =~ ^$2$ ]] || ! [[ $err =~ ^${3:-}$ ]]; then
        echo "FAIL: $said: exit $code, out '$out', err '$err'; expected exit $1, out /$2/, err /${3:-}/" >&2
        exit 1
    fi
    echo "$said: exit $code${out:+, \"$out\"}${err:+, error \"$err\"} ($took_ms ms)"
}
expect_programs() {
    local found
    found=$(prefix_programs Vesperon.exe)
    [ "$found" = "$1" ] || { echo "FAIL: $found Vesperon programs run, not $1" >&2; exit 1; }
}
none_left() { [ "$(prefix_programs Vesperon.exe)" = 0 ]; }

# Where Wine draws the frame itself, the client area lies inside it.
main_client=(513 357)
find_main() {
    wait_for 30 visible_window || { echo "FAIL: no window titled Vesperon" >&2; exit 1; }
    main=$window
    eval "$(xdotool getwindowgeometry --shell "$main")"
    local border=$(((WIDTH - main_client[0]) / 2))
    click_offset=($border $((HEIGHT - main_client[1] - border)))
    main_left=$((X + click_offset[0]))
    main_top=$((Y + click_offset[1]))
}
shot() { import -window root "$work/$1.png"; }
# Whether the status label (Label20) looks the same in two screenshots.
same_status() {
    local region
    region=$(awk -v dx="$main_left" -v dy="$main_top" '$1 == "Label20" {print $5 "x" $6 "+" $3 + dx "+" $4 + dy}' \
        "$session_tmp/regions")
    convert "$work/$1.png" -crop "$region" +repage "$session_tmp/first.png"
    convert "$work/$2.png" -crop "$region" +repage "$session_tmp/second.png"
    [ "$(compare -metric AE "$session_tmp/first.png" "$session_tmp/second.png" null: 2>&1)" = 0 ]
}
close_program() { # with the main window's Cancel, as a user would
    window=$main
    click_on Button2
    wait_for 20 none_left || { echo "FAIL: Cancel did not end the program" >&2; exit 1; }
}
armed='(Shutdown|Restart) at [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} \(in [0-9]+:[0-9]+:[0-9]+\)'

echo "--- no program runs"
vesperon --status
expect 1 'Not Active'
vesperon --cancel
expect 0 'Nothing to cancel: Not Active'
vesperon --in 1:0:0 --in 2:0:0
expect 2 '' "'--in' is given twice"
expect_programs 0

echo "--- a program runs: a second start hands its command over"
program_start "$exe"
find_main
sleep 0.5
shot idle
# Armed by hand first, for what the window then shows.
click_on RadioGroup2.1 # "Set Delay"
click_on Edit3         # seconds
xdotool key End BackSpace type 30
click_on Button1 # "Activate"
sleep 0.5
shot by-hand
same_status idle by-hand && { echo "FAIL: the status did not change at Activate" >&2; exit 1; }
vesperon --cancel
expect 0 'Cancelled: Not Active'
sleep 0.3
shot cancelled
same_status idle cancelled || { echo "FAIL: the window does not read Not Active after --cancel" >&2; exit 1; }

vesperon --in 0:0:30
expect 0 'Shutdown at [0-9-]+ [0-9:]+ \(in 0:0:(30|29)\)'
forwarded_ms=$took_ms
moment=${out% (in*}
expect_programs 1
sleep 0.3
shot by-command
same_status by-hand by-command ||
    { echo "FAIL: the window does not read as when armed by hand (Countdown Active)" >&2; exit 1; }
echo "the window reads as when armed by hand; one program runs"
vesperon --status
expect 0 "$moment \\(in 0:0:(30|[12][0-9])\\)"
# Given no standard handles, as from cmd's prompt: the caller's console.
shown=$("$wine" "$console_host" "Z:${exe//\//\\}" --status | tr -d '\r')
[[ $shown =~ ^"$moment (in 0:0:"(30|[12][0-9])")"$'\n'"exit 0"$ ]] ||
    { echo "FAIL: the console of a start with no standard handles shows '$shown'" >&2; exit 1; }
echo "with no standard handles, the caller's console shows: ${shown//$'\n'/; }"

echo "--- refused values change nothing"
vesperon --in 0:0:0
expect 2 '' 'The delay must be at least one second.'
vesperon --restart --at 25:00
expect 2 '' "'25:00' is not a time: .*"
vesperon --status
expect 0 "$moment \\(in 0:0:(30|[12][0-9])\\)"
vesperon --cancel
expect 0 'Cancelled: Not Active'
vesperon --status
expect 1 'Not Active'

echo "--- a start with no arguments brings the running one forward"
vesperon
expect 0 ''
expect_programs 1
close_program
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: the program ended with exit code $status" >&2; exit 1; }
! grep -q 'wineboot.exe --' "$program_log" || { echo "FAIL: an exit request was made" >&2; exit 1; }
echo "the program ended with exit code 0 and made no exit request"

echo "--- no program runs: --in starts one and returns while it goes on"
vesperon --in 1:0:0
expect 0 'Shutdown at [0-9-]+ [0-9:]+ \(in 1:0:0\)'
started_ms=$took_ms
expect_programs 1
find_main
vesperon --status
expect 0 "$armed"
vesperon --cancel
expect 0 'Cancelled: Not Active'
close_program

echo "--- two starts at once leave one program"
(run first --in 1:0:0; exit "$code") &
first=$!
(run second --restart --in 2:0:0; exit "$code") &
second=$!
wait "$first" || { echo "FAIL: the first of two starts failed" >&2; cat "$session_tmp"/first.* >&2; exit 1; }
wait "$second" || { echo "FAIL: the second of two starts failed" >&2; cat "$session_tmp"/second.* >&2; exit 1; }
for tag in first second; do
    printed=$(tr -d '\r' <"$session_tmp/$tag.out")
    [[ $printed =~ ^$armed$ ]] || { echo "FAIL: the $tag start printed '$printed'" >&2; exit 1; }
    echo "the $tag start: $printed"
done
sleep 0.5
expect_programs 1
find_main
vesperon --cancel
expect 0 'Cancelled: Not Active'
close_program
echo "--- windows that Wine manages (with no window manager, hiding one waits two seconds): answered in time"
"$wine" reg add 'HKCU\Software\Wine\AppDefaults\Vesperon.exe\X11 Driver' /v Managed /d Y /f >/dev/null 2>&1
vesperon --in 0:0:40 # the countdown's window comes at once
expect 0 'Shutdown at [0-9-]+ [0-9:]+ \(in 0:0:(40|39)\)'
find_main
vesperon --cancel # hides it
expect 0 'Cancelled: Not Active'
managed_cancel_ms=$took_ms
sleep 2.5
vesperon --status
expect 1 'Not Active'
close_program
"$wine" reg add 'HKCU\Software\Wine\AppDefaults\Vesperon.exe\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
echo "a forwarded command took $forwarded_ms ms from start to exit; one that started the program $started_ms ms;" \
    "--cancel hiding a managed window $managed_cancel_ms ms"
