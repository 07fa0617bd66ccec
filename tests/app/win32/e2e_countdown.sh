#!/usr/bin/env bash
# The last countdown of the program itself under Wine: a 5-second delay
# brings the countdown window up at once, at its table's size; a real click on its Cancel takes it away and
# disarms: well past the moment the program still runs, its status and
# time left read as before it was armed, and no exit request was made.
#   e2e_countdown.sh VESPERON_EXE LAYOUT_REGIONS_EXE WORK_DIR
source "$(dirname "$0")/wine-session.sh"

exe=$1
regions_exe=$2
work=$3
mkdir -p "$work"
session_start "$work/prefix"
layout_from "$regions_exe"

# The countdown's client size and its Cancel button's middle, at 96 dpi,
# from its layout table.
countdown_size=300x84
cancel_x=$((213 + 75 / 2))
cancel_y=$((46 + 25 / 2))

# Both windows are titled Vesperon: the countdown is the one of its size.
countdown_window() {
    local candidate
    countdown=""
    for candidate in $(xdotool search --onlyvisible --name '^Vesperon$' 2>/dev/null); do
        if [ "$(xdotool getwindowgeometry "$candidate" | sed -n 's/.*Geometry: //p')" = "$countdown_size" ]; then
            countdown=$candidate
            return 0
        fi
    done
    return 1
}
no_countdown_window() {
    ! countdown_window
}
region_of() { # a control's "WxH+X+Y" in the window's client area, from the layout table
    awk -v name="$1" '$1 == name {print $5 "x" $6 "+" $3 "+" $4}' "$session_tmp/regions"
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
sleep 0.8
import -window "$main" "$work/idle.png"

click_on RadioGroup2.1 # "Set Delay"
click_on Edit3         # seconds
xdotool key End BackSpace type 5
click_on Button1 # "Activate"
armed=$SECONDS
wait_for 3 countdown_window || { echo "FAIL: a 5-second delay brought up no countdown window" >&2; exit 1; }
echo "the countdown window $countdown appeared at once, $countdown_size"
[ "$countdown" != "$main" ] || { echo "FAIL: the countdown is the main window" >&2; exit 1; }
sleep 0.5
import -window "$main" "$work/armed.png"
import -window "$countdown" "$work/countdown.png"
if same_region "$work/idle.png" "$work/armed.png" Label20; then
    echo "FAIL: the status reads as before while armed" >&2
    exit 1
fi

# A real pointer click on Cancel, at its place on the screen.
eval "$(xdotool getwindowgeometry --shell "$countdown")"
xdotool mousemove "$((X + cancel_x))" "$((Y + cancel_y))"
sleep 0.3
xdotool click 1
echo "clicked Cancel at $((X + cancel_x)),$((Y + cancel_y))"
wait_for 8 no_countdown_window || { echo "FAIL: Cancel did not take the countdown away" >&2; exit 1; }
echo "Cancel took the countdown away"

# Well past the moment the delay named.
while [ $((SECONDS - armed)) -lt 12 ]; do sleep 0.5; done
program_ended && { echo "FAIL: the program ended after Cancel" >&2; exit 1; }
if grep -q 'wineboot.exe --' "$program_log"; then
    echo "FAIL: an exit request was made after Cancel:" >&2
    grep 'wineboot.exe --' "$program_log" | head -n2 >&2
    exit 1
fi
window=$main
import -window "$main" "$work/cancelled.png"
for label in Label20 Label23; do # the status and the time left
    same_region "$work/idle.png" "$work/cancelled.png" "$label" ||
        { echo "FAIL: $label does not read as before it was armed" >&2; exit 1; }
done
echo "$((SECONDS - armed)) s after Activate the program runs, reads Not Active, and made no exit request"

click_on Button2 # "Cancel" of the main window ends it
wait_for 20 program_ended || { echo "FAIL: Cancel did not end the program" >&2; exit 1; }
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: exit code $status" >&2; exit 1; }
! grep -q 'wineboot.exe --' "$program_log" || { echo "FAIL: an exit request was made" >&2; exit 1; }
echo "the program ended with exit code 0 and no exit request"
