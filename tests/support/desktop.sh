# Shared by the end-to-end scripts, sourced: the notification area and the
# places of the window's controls.
#   source desktop.sh

# Starts trayer as the notification area at the bottom right, out of the
# way of the window at the top left, and waits until its panel window shows
# that it has claimed the tray selection. Sets tray_pid and tray_window.
tray_start() {
    trayer --edge bottom --align right --widthtype request --height 32 --SetDockType false \
        --SetPartialStrut false --transparent false >/dev/null 2>&1 &
    tray_pid=$!
    tray_window=""
    local _
    for _ in $(seq 1 100); do
        tray_window=$(xdotool search --name '^panel$' 2>/dev/null | head -n1 || true)
        [ -n "$tray_window" ] && return 0
        kill -0 "$tray_pid" 2>/dev/null || { echo "trayer exited" >&2; return 1; }
        sleep 0.1
    done
    echo "trayer showed no panel" >&2
    return 1
}

# Stops the notification area tray_start started, if any.
tray_stop() {
    [ -n "${tray_pid:-}" ] || return 0
    kill "$tray_pid" 2>/dev/null || true
    wait "$tray_pid" 2>/dev/null || true
    tray_pid=""
    tray_window=""
}

# Reads the layout table as layout_regions prints it (name kind left top
# width height visible) from standard input into `layout_centre`: the name of
# each control and radio group item to the middle of its place, "x y" in
# the window's client area.
declare -gA layout_centre=()
layout_read() {
    local name kind x y w h visible
    while read -r name kind x y w h visible; do
        layout_centre[$name]="$((x + w / 2)) $((y + h / 2))"
    done
    [ "${#layout_centre[@]}" -gt 0 ] || { echo "the layout table is empty" >&2; return 1; }
}
