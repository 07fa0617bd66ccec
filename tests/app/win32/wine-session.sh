# Shared by the end-to-end scripts, which run on a display of their own
# (virtual-display.sh): a Wine prefix of their own, cleanup of everything
# they started, by PID, and clicks on the window's controls by name.
#   source wine-session.sh; session_start PREFIX_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../support/desktop.sh"

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
session_pids=()
session_tmp=$(mktemp -d)

session_cleanup() {
    local pid
    for pid in "${session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ -n "${WINEPREFIX:-}" ]; then "$wineserver" -k 2>/dev/null || true; fi
    for pid in "${session_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$session_tmp"
}
trap session_cleanup EXIT

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.2
    done
}

session_start() {
    local prefix=$1
    [ -n "${DISPLAY:-}" ] || { echo "no display: run this under virtual-display.sh" >&2; return 1; }
    export WINEPREFIX=$prefix
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset WINESERVER
    mkdir -p "$(dirname "$WINEPREFIX")"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "Preparing the Wine prefix $WINEPREFIX"
        "$wine" wineboot --init >/dev/null 2>&1
    fi
    # Wine's own Tahoma, the window's font, and Marlett, the glyphs of the
    # frame's buttons where Wine draws the frames (package fonts-wine).
    if [ -d /usr/share/wine/fonts ]; then
        cp -n /usr/share/wine/fonts/tahoma*.ttf /usr/share/wine/fonts/marlett.ttf \
            "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    fi
}

# What every end-to-end script does first, from its arguments
# VESPERON_EXE LAYOUT_REGIONS_EXE WORK_DIR: sets exe and work, prepares the
# Wine prefix in WORK_DIR and reads the layout table.
e2e_start() {
    exe=$1
    work=$3
    mkdir -p "$work"
    session_start "$work/prefix"
    layout_from "$2"
}

# Starts the program with the process trace on, and ntdll's warnings,
# among which Wine logs each execution state the program asks for; sets
# program_pid, program_log.
program_start() {
    program_log=$session_tmp/program-$RANDOM.log
    WINEDEBUG=+process,warn+ntdll "$wine" "$1" >"$program_log" 2>&1 &
    program_pid=$!
    session_pids+=("$program_pid")
}

# The execution states the program has asked for so far, in order, as
# SetThreadExecutionState's flags: 0x80000001 holds off idle sleep
# (ES_CONTINUOUS | ES_SYSTEM_REQUIRED), 0x80000000 lets go.
execution_states() {
    grep -o 'NtSetThreadExecutionState (0x[0-9a-fA-F]*' "$program_log" | sed 's/.*(//' | paste -sd ' ' -
}

# Waits up to $1 seconds for the execution states to be $2 ("" for none).
expect_execution_states() {
    local states
    states_are() { [ "$(execution_states)" = "$1" ]; }
    if ! wait_for "$1" states_are "$2"; then
        states=$(execution_states)
        echo "FAIL: the execution states asked for are '${states}', not '$2'" >&2
        return 1
    fi
    echo "execution states so far: ${2:-none}"
}

# How many processes of the Windows program named $1 (Vesperon.exe) run in
# this prefix: Wine's process for a Windows program is named by its path.
prefix_programs() {
    local proc first n=0
    for proc in /proc/[0-9]*; do
        IFS= read -r -d '' first 2>/dev/null <"$proc/cmdline" || continue
        case $first in
        *\\"$1" | */"$1") ;;
        *) continue ;;
        esac
        grep -qxzF "WINEPREFIX=$WINEPREFIX" "$proc/environ" 2>/dev/null && n=$((n + 1))
    done
    echo "$n"
}

visible_window() {
    window=$(xdotool search --onlyvisible --name '^Vesperon$' 2>/dev/null | head -n1)
    [ -n "$window" ]
}

hidden_window() {
    ! visible_window
}

program_ended() {
    ! kill -0 "$program_pid" 2>/dev/null
}

# The layout table from the layout_regions exe, kept in $session_tmp/regions
# and read for click_on.
layout_from() {
    "$wine" "$1" | tr -d '\r' >"$session_tmp/regions"
    layout_read <"$session_tmp/regions"
}

# Clicks on the middle of a control or radio group item, by its name in
# the layout table. The places are in the client area; where Wine draws
# the window's frame itself, click_offset=(LEFT TOP) gives the client's
# place in the window.
click_offset=(0 0)
click_on() {
    local place
    read -r -a place <<<"${layout_centre[$1]:?no control named $1 in the layout table}"
    # The pointer rests on the control before it presses: a press sent with
    # the move can reach Wine before the move under load, and land on the
    # control the pointer was over before.
    xdotool mousemove --window "$window" $((place[0] + click_offset[0])) $((place[1] + click_offset[1]))
    sleep 0.2
    xdotool click 1
    sleep 0.4
}
