# Shared by the end-to-end scripts: a virtual X server and a Wine prefix of
# their own, and cleanup of everything they started, by PID.
#   source wine-session.sh; session_start PREFIX_DIR
set -euo pipefail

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
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$session_tmp/display" >/dev/null 2>&1 &
    session_pids+=($!)
    wait_for 10 test -s "$session_tmp/display" || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$session_tmp/display")"
    export WINEPREFIX=$prefix
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset WINESERVER
    mkdir -p "$(dirname "$WINEPREFIX")"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "Preparing the Wine prefix $WINEPREFIX"
        "$wine" wineboot --init >/dev/null 2>&1
    fi
    # Wine's own Tahoma, the window's font (package fonts-wine).
    if [ -d /usr/share/wine/fonts ]; then
        cp -n /usr/share/wine/fonts/tahoma*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    fi
}

# Starts the program with the process trace on; sets program_pid, program_log.
program_start() {
    program_log=$session_tmp/program-$RANDOM.log
    WINEDEBUG=+process "$wine" "$1" >"$program_log" 2>&1 &
    program_pid=$!
    session_pids+=("$program_pid")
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

# Clicks at a place in the window's client area.
click_at() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.4
}
