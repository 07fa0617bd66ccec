#!/usr/bin/env bash
# The real exit request, from the program itself, in a Wine prefix of its
# own: Wine answers InitiateShutdownW as not implemented, and ExitWindowsEx,
# which the program asks then, by ending the prefix's session with
# wineboot, and its process trace shows the command: "--shutdown" for
# power-off, none for reboot; "--kill" for the forced close. Wine's stub of
# InitiateShutdownW logs the flags it was given, in decimal: 75 (0x4B, both
# sessions forced, power off, updates installed) for Shutdown, 7 (0x07, the
# same with restart and no updates) for Restart. Armed, the
# program held off idle sleep, and let go after the request (the execution
# states Wine logs).
#   e2e-exit.sh VESPERON_EXE LAYOUT_REGIONS_EXE WORK_DIR
source "$(dirname "$0")/wine-session.sh"

e2e_start "$@"

request() { # action (shutdown | restart), InitiateShutdownW's flags in decimal
    program_start "$exe"
    wait_for 60 visible_window || { echo "FAIL: no window appeared" >&2; exit 1; }
    [ "$1" = restart ] && click_on RadioButton2 # "Restart"
    click_on RadioGroup2.1                      # "Set Delay"
    click_on Edit3                              # seconds
    xdotool key End BackSpace type 1
    click_on Button1 # "Activate"
    wait_for 30 program_ended || { echo "FAIL: $1: the program did not end" >&2; exit 1; }
    wait "$program_pid" || true
    command=$(grep -o 'cmdline L"[^"]*wineboot.exe[^"]*"' "$program_log" | head -n1 || true)
    [ -n "$command" ] || { echo "FAIL: $1: no exit request reached Wine" >&2; exit 1; }
    echo "$1: the request reached Wine as $command"
    # The request no application can stop came first; Wine has it only as
    # a stub that answers "not implemented", and the older one followed.
    grep -q 'InitiateShutdownW' "$program_log" ||
        { echo "FAIL: $1: InitiateShutdownW was not asked first" >&2; exit 1; }
    asked=$(grep -o 'InitiateShutdownW (null), (null), 0, [0-9]*,' "$program_log" | head -n1 || true)
    [ "$asked" = "InitiateShutdownW (null), (null), 0, $2," ] ||
        { echo "FAIL: $1: InitiateShutdownW was asked as '$asked', not with the flags $2" >&2; exit 1; }
    echo "$1: $asked"
    expect_execution_states 1 "0x80000001 0x80000000" || exit 1
    "$wineserver" -w # the session ends with it
}

request shutdown 75
case $command in
*'--kill --shutdown"') ;;
*) echo "FAIL: Shutdown did not ask for a forced power-off" >&2; exit 1 ;;
esac
request restart 7
case $command in
*'--kill"') ;;
*) echo "FAIL: Restart did not ask for a forced reboot" >&2; exit 1 ;;
esac
echo "Shutdown asked for power-off, Restart for reboot, both forced"
