#!/usr/bin/env bash
# The program itself under Wine, with trayer as the tray: it starts, its
# window appears with its title and client size, clicks on the tray icon
# hide and show it, the screenshots match the layout table, and Cancel ends
# it with no exit request.
#   e2e-tray.sh VESPERON_EXE LAYOUT_REGIONS_EXE WORK_DIR
source "$(dirname "$0")/wine-session.sh"

e2e_start "$@"

program_start "$exe"
wait_for 60 visible_window || { echo "FAIL: no window titled Vesperon appeared" >&2; exit 1; }
echo "window $window appeared"
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "513x357" ] || { echo "FAIL: client area $geometry, not 513x357" >&2; exit 1; }
echo "client area $geometry"

# --- the screenshots against the layout table --------------------------------
colours() { # file x y w h: how many colours the region holds
    convert "$1" -crop "$4x$5+$2+$3" +repage -format '%k' info:
}
failures=0
check_shot() { # name, then "group=shown" words for the trigger groups
    local name=$1 shot=$work/screenshot-$1.png
    shift
    sleep 0.8
    import -window "$window" "$shot"
    local delay=hidden time=hidden word
    for word in "$@"; do eval "$word"; done
    local row kind x y w h visible expected found
    while read -r row kind x y w h visible; do
        expected=$visible
        case $row in
        Label5 | Label6 | Label7 | Label8 | Edit1 | Edit2 | Edit3) [ "$delay" = shown ] && expected=1 || expected=0 ;;
        Label4 | DateTimePicker1 | DateTimePicker2) [ "$time" = shown ] && expected=1 || expected=0 ;;
        esac
        [ "$kind" = item ] && continue # inside their group's place
        # The hidden count label lies beneath the date picker.
        [ "$row" = Label25 ] && [ "$time" = shown ] && continue
        found=$(colours "$shot" "$x" "$y" "$w" "$h")
        if { [ "$expected" = 1 ] && [ "$found" -lt 2 ]; } || { [ "$expected" = 0 ] && [ "$found" != 1 ]; }; then
            echo "FAIL: $name: $row at $x,$y ${w}x$h: $found colours, expected it $([ "$expected" = 1 ] && echo drawn || echo blank)" >&2
            failures=$((failures + 1))
        fi
    done <"$session_tmp/regions"
    echo "screenshot $name checked against the layout table: $shot"
}
check_shot start
click_on RadioGroup2.1 # "Set Delay"
check_shot delay delay=shown
click_on RadioGroup2.0 # "Set Time"
check_shot time time=shown
[ "$failures" -eq 0 ] || exit 1

# --- the tray icon ------------------------------------------------------------
# The tray comes after the program, and the icon docks when it announces
# itself. Under Wine the order matters: an icon docked into a tray that was
# already there when the program started takes no clicks.
tray_start
session_pids+=("$tray_pid")
icon_docked() { # Wine's icon window in trayer's panel, once it is mapped
    icon=$(xwininfo -id "$tray_window" -tree | awk '/explorer.exe/ {print $1; exit}')
    [ -n "$icon" ] && xwininfo -id "$icon" | grep -q 'IsViewable'
}
wait_for 20 icon_docked || { echo "FAIL: no icon docked in the tray" >&2; exit 1; }
sleep 1 # the embedding settles before it takes clicks
eval "$(xdotool getwindowgeometry --shell "$tray_window")"
icon_x=$((X + WIDTH / 2))
icon_y=$((Y + HEIGHT / 2))
echo "tray icon at $icon_x,$icon_y"
click_icon() { # the pointer comes to rest on the icon first, as a hand would
    xdotool mousemove "$icon_x" "$icon_y"
    sleep 0.5
    xdotool mousemove "$((icon_x + 1))" "$icon_y" click 1
}
click_icon
wait_for 8 hidden_window || { echo "FAIL: a click on the tray icon did not hide the window" >&2; exit 1; }
echo "a click hid the window"
click_icon
wait_for 10 visible_window || { echo "FAIL: a second click did not show the window" >&2; exit 1; }
echo "a second click showed it"

# --- Cancel -------------------------------------------------------------------
click_on Button2 # "Cancel"
wait_for 20 program_ended || { echo "FAIL: Cancel did not end the program" >&2; exit 1; }
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: exit code $status after Cancel" >&2; exit 1; }
if grep -q 'wineboot.exe --' "$program_log"; then
    echo "FAIL: Cancel made an exit request:" >&2
    grep 'wineboot.exe --' "$program_log" | head -n2 >&2
    exit 1
fi
echo "Cancel ended the program with exit code 0 and no exit request"
