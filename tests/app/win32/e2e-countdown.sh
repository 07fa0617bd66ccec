#!/usr/bin/env bash
# The last countdown of the program itself under Wine: a 20-second delay
# brings the countdown window up at once, centred on the screen, while the
# main window stays the active one; a real click on its Cancel takes it
# away and disarms: well past the moment the program still runs, its status
# and time left read as before it was armed, and no exit request was made.
# Armed, the program holds off idle sleep, and lets go on Cancel and when
# it is closed while armed: the execution states Wine logs.
# Wine draws the program's window frames itself here (there is no window
# manager to), so the captions show which window is active, and the
# countdown's screenshot, frame and all, is kept as screenshot-countdown.png.
#   e2e-countdown.sh VESPERON_EXE LAYOUT_REGIONS_EXE WORK_DIR
source "$(dirname "$0")/wine-session.sh"

e2e_start "$@"
"$wine" reg add 'HKCU\Software\Wine\AppDefaults\Vesperon.exe\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

# The client sizes, and the middle of the countdown's Cancel, at 96 dpi,
# from the layout tables.
main_client=(513 357)
countdown_client=(300 84)
cancel=($((213 + 75 / 2)) $((46 + 25 / 2)))

frame_of() { # window client_width client_height: sets X Y WIDTH HEIGHT, and border and top, the client's offset
    eval "$(xdotool getwindowgeometry --shell "$1")"
    border=$(((WIDTH - $2) / 2))
    top=$((HEIGHT - $3 - border))
}
# Both windows are titled Vesperon: the countdown is the other one.
countdown_window() {
    countdown=$(xdotool search --onlyvisible --name '^Vesperon$' 2>/dev/null | grep -vx "$main" | head -n1)
    [ -n "$countdown" ]
}
no_countdown_window() {
    ! countdown_window
}
colour_at() { # shot x y
    convert "$1" -crop "1x1+$2+$3" -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:
}
region_of() { # a control's "WxH+X+Y" in the main window, from the layout table
    awk -v name="$1" -v dx="$main_left" -v dy="$main_top" \
        '$1 == name {print $5 "x" $6 "+" $3 + dx "+" $4 + dy}' "$session_tmp/regions"
}
same_region() { # shot1 shot2 control: whether the control's place looks the same in both
    local region
    region=$(region_of "$3")
    convert "$1" -crop "$region" +repage "$session_tmp/first.png"
    convert "$2" -crop "$region" +repage "$session_tmp/second.png"
    [ "$(compare -metric AE "$session_tmp/first.png" "$session_tmp/second.png" null: 2>&1)" = 0 ]
}

program_start "$exe"
wait_for 60 visible_window || { echo "FAIL: no window titled Vesperon appeared" >&2; exit 1; }
main=$window
frame_of "$main" "${main_client[@]}"
main_left=$((X + border))
main_top=$((Y + top))
# click_on works in the client area; Wine's own frame lies around it.
click_offset=($border $top)
main_caption=($((X + WIDTH / 2)) $((Y + border + 3)))
sleep 0.8
import -window root "$work/idle.png"
active=$(colour_at "$work/idle.png" "${main_caption[@]}")
echo "the main window is up, its caption in the active colour $active"

click_on RadioGroup2.1 # "Set Delay"
click_on Edit3         # seconds
# Long enough for the checks below on a loaded machine: the countdown
# comes at once for any delay of a minute or less.
xdotool key End BackSpace type 20
expect_execution_states 1 "" || exit 1
click_on Button1 # "Activate"
armed=$SECONDS
wait_for 3 countdown_window || { echo "FAIL: a 20-second delay brought up no countdown window" >&2; exit 1; }
expect_execution_states 3 "0x80000001" || exit 1
sleep 0.5
frame_of "$countdown" "${countdown_client[@]}"
echo "the countdown window $countdown appeared at once: ${WIDTH}x$HEIGHT at $X,$Y"
read -r screen_width screen_height < <(xdotool getdisplaygeometry)
if [ $((2 * X + WIDTH - screen_width)) -gt 2 ] || [ $((2 * X + WIDTH - screen_width)) -lt -2 ] ||
    [ $((2 * Y + HEIGHT - screen_height)) -gt 2 ] || [ $((2 * Y + HEIGHT - screen_height)) -lt -2 ]; then
    echo "FAIL: the countdown is not centred on the ${screen_width}x$screen_height screen" >&2
    exit 1
fi
import -window root "$work/armed.png"
convert "$work/armed.png" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$work/screenshot-countdown.png"
echo "screenshot: $work/screenshot-countdown.png"
[ "$(colour_at "$work/armed.png" "${main_caption[@]}")" = "$active" ] ||
    { echo "FAIL: the main window is no longer the active one" >&2; exit 1; }
shown=$(colour_at "$work/armed.png" $((X + WIDTH / 2)) $((Y + border + 3)))
[ "$shown" != "$active" ] || { echo "FAIL: the countdown took the activation" >&2; exit 1; }
echo "the main window stayed active; the countdown's caption is in the inactive colour $shown"
if same_region "$work/idle.png" "$work/armed.png" Label20; then
    echo "FAIL: the status reads as before while armed" >&2
    exit 1
fi

# A real pointer click on Cancel, at its place on the screen.
cancel_at=($((X + border + cancel[0])) $((Y + top + cancel[1])))
xdotool mousemove "${cancel_at[@]}"
sleep 0.3
xdotool click 1
echo "clicked Cancel at ${cancel_at[0]},${cancel_at[1]}"
wait_for 8 no_countdown_window || { echo "FAIL: Cancel did not take the countdown away" >&2; exit 1; }
echo "Cancel took the countdown away"
expect_execution_states 3 "0x80000001 0x80000000" || exit 1

# Well past the moment the delay named.
while [ $((SECONDS - armed)) -lt 27 ]; do sleep 0.5; done
if grep -q 'wineboot.exe --' "$program_log"; then
    echo "FAIL: an exit request was made after Cancel:" >&2
    grep 'wineboot.exe --' "$program_log" | head -n2 >&2
    exit 1
fi
program_ended && { echo "FAIL: the program ended after Cancel" >&2; exit 1; }
import -window root "$work/cancelled.png"
for label in Label20 Label23; do # the status and the time left
    same_region "$work/idle.png" "$work/cancelled.png" "$label" ||
        { echo "FAIL: $label does not read as before it was armed" >&2; exit 1; }
done
echo "$((SECONDS - armed)) s after Activate the program runs, reads Not Active, and made no exit request"

window=$main
# Armed again, for ten minutes, and closed while armed.
click_on Edit2 # minutes
xdotool key End BackSpace type 10
click_on Button1 # "Activate"
expect_execution_states 5 "0x80000001 0x80000000 0x80000001" || exit 1
click_on Button2 # "Cancel" of the main window ends it
wait_for 20 program_ended || { echo "FAIL: Cancel did not end the program" >&2; exit 1; }
expect_execution_states 1 "0x80000001 0x80000000 0x80000001 0x80000000" || exit 1
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: exit code $status" >&2; exit 1; }
! grep -q 'wineboot.exe --' "$program_log" || { echo "FAIL: an exit request was made" >&2; exit 1; }
echo "the program ended with exit code 0 and no exit request"
