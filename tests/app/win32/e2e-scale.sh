#!/usr/bin/env bash
# The program itself at 150 %: the prefix's screen at 144 dpi (LogPixels),
# as a laptop's. The window is the design scaled, and its texts keep the
# design's gaps, scaled, where they ran together with a font half a pixel
# too large: the status caption before its value, the first prompt before
# the help panel; the banner fits its box. Cancel ends it.
#   e2e-scale.sh VESPERON_EXE LAYOUT_REGIONS_EXE WORK_DIR
source "$(dirname "$0")/wine-session.sh"

e2e_start "$@"
dpi=144
scaled() { echo $((($1 * dpi + 48) / 96)); }
for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
    "$wine" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
done
"$wineserver" -w # the next process reads the new setting

program_start "$exe"
wait_for 60 visible_window || { echo "FAIL: no window titled Vesperon appeared" >&2; exit 1; }
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
expected="$(scaled 513)x$(scaled 357)"
[ "$geometry" = "$expected" ] || { echo "FAIL: client area $geometry, not $expected" >&2; exit 1; }
echo "client area $geometry at $dpi dpi"

sleep 0.8
shot=$work/screenshot-$dpi-dpi.png
import -window "$window" "$shot"
# The right edge of the ink in a region of the screenshot (x y w h in
# design pixels, scaled here), in the window's client area; none: -1.
ink_right() {
    local x y w h box
    x=$(scaled "$1") y=$(scaled "$2") w=$(($(scaled $(($1 + $3))) - $(scaled "$1"))) h=$(scaled "$4")
    box=$(convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -trim -format '%@' info: 2>/dev/null)
    case $box in
    *x*+*+*) local size=${box%%+*} offset=${box#*+}; echo $((x + ${offset%%+*} + ${size%%x*} - 1)) ;;
    *) echo -1 ;;
    esac
}
failures=0
expect_before() { # what, right edge of its ink, the column it must end before
    if [ "$2" -lt 0 ] || [ "$2" -ge "$3" ]; then
        echo "FAIL: $1 ends at column $2, not before $3" >&2
        failures=$((failures + 1))
    else
        echo "$1 ends at column $2, before $3"
    fi
}
# "Status :" up to "Not Active", which the design puts 6 pixels after it
# (Label19, Label20).
expect_before '"Status :"' "$(ink_right 8 324 44 13)" $(($(scaled 52) - $(scaled 6)))
# "Select the action you want to perform :" up to the help panel, 19
# pixels after it (Label2, Panel1); beneath the panel it would be hidden.
expect_before 'the first prompt' "$(ink_right 8 61 208 13)" $(($(scaled 216) - $(scaled 19)))
# The banner in its 190 x 40 box (Label1), whatever its face.
expect_before 'the banner' "$(ink_right 8 8 208 40)" $(scaled 198)
[ "$failures" -eq 0 ] || exit 1

# Cancel, at its place at this scale.
read -r -a place <<<"${layout_centre[Button2]}"
xdotool mousemove --window "$window" "$(scaled "${place[0]}")" "$(scaled "${place[1]}")"
sleep 0.2
xdotool click 1
wait_for 20 program_ended || { echo "FAIL: Cancel did not end the program" >&2; exit 1; }
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: exit code $status after Cancel" >&2; exit 1; }
echo "Cancel ended the program at $dpi dpi"
