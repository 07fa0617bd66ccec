#!/usr/bin/env bash
# Speed and memory of the Qt program, side by side with the smallest Qt 6
# Widgets window built the same way, on a virtual desktop of its own (with
# a tray host and the mock logind, as in the end-to-end tests); then how
# long a command takes that is handed to the running program; the lateness
# of the program's Qt timer engine, and what the program costs while it
# waits, idle and armed, and what `vesperon --after-exit` costs while it
# waits for a process and `vesperon --after-quiet` for a quiet machine.
#   bench/qt/run.sh [BUILD_DIR] [RUNS] [start-up]
# BUILD_DIR is a configured and built tree of the project (default
# build/linux); RUNS the launches of each program (default 11); a third
# argument `start-up` measures the start-up and memory alone.
# Targets: start-up at most 1.10 times the one-label window's and peak
# memory at most 1.05 times; a command handed over in less than half the
# program's start-up; ticks never early and at most 5 ms late.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build/linux}" && pwd)
runs=${2:-11}
only=${3:-}
vesperon="$build/app/qt/vesperon"
[ -x "$vesperon" ] || { echo "bench: $vesperon is not built" >&2; exit 1; }

bench_build="$build/bench-qt"
cmake -S "$root/bench/qt" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$bench_build" >/dev/null

measure() {
  local probe=$1 vesperon=$2 minimal=$3 text=$4 runs=$5
  local i
  # All three on the same X platform plugin, whatever the caller's setting.
  export QT_QPA_PLATFORM=xcb
  # One launch of each first, not counted: the files all three read (Qt,
  # the X libraries, fontconfig's caches, the fonts) are then in the page
  # cache for every counted run alike.
  for i in "$vesperon" "$minimal" "$text"; do "$probe" 513 357 "$i" >/dev/null; done
  for i in $(seq 1 "$runs"); do
    # Alternate which goes first, so none always meets a warmer cache.
    if [ $((i % 2)) = 1 ]; then
      echo "vesperon $("$probe" 513 357 "$vesperon")"
      echo "minimal $("$probe" 513 357 "$minimal")"
      echo "text $("$probe" 513 357 "$text")"
    else
      echo "text $("$probe" 513 357 "$text")"
      echo "minimal $("$probe" 513 357 "$minimal")"
      echo "vesperon $("$probe" 513 357 "$vesperon")"
    fi
  done
}

# Other work on the machine skews start-up far more than memory: say how
# busy it was before the runs began.
load=$(cut -d' ' -f1-3 /proc/loadavg)
# The function goes in as text: the display starter runs through sh, which
# drops exported functions.
results=$(bash "$root/tests/app/qt/desktop-session.sh" bash -c "$(declare -f measure); "'measure "$@"' measure \
  "$bench_build/launch_probe" "$vesperon" "$bench_build/minimal_window" "$bench_build/minimal_text_window" \
  "$runs" 2>/dev/null)

median() { # field program
  grep "^$2 " <<<"$results" | sed -E "s/.*$1=([0-9.]+).*/\1/" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

v_ms=$(median startup_ms vesperon)
m_ms=$(median startup_ms minimal)
v_kb=$(median peak_rss_kb vesperon)
m_kb=$(median peak_rss_kb minimal)
t_ms=$(median startup_ms text)
t_kb=$(median peak_rss_kb text)
echo "Launch until the window is mapped, and peak resident memory; medians of $runs runs each"
echo "(load average before the runs $load, on $(nproc) processors; for steady start-up figures run it on a quiet machine)"
printf '%-28s %12s %14s\n' "" "start-up ms" "peak RSS KiB"
printf '%-28s %12s %14s\n' "vesperon" "$v_ms" "$v_kb"
printf '%-28s %12s %14s\n' "minimal Qt Widgets window" "$m_ms" "$m_kb"
printf '%-28s %12s %14s\n' "  the same with one label" "$t_ms" "$t_kb"
awk -v a="$v_ms" -v b="$m_ms" -v c="$v_kb" -v d="$m_kb" 'BEGIN {
  printf "%-28s %12.2f %14.2f\n", "ratio to the bare window", a / b, c / d
}'
# The one-label window is the floor: any window that draws text pays for
# the fonts, the shaping and the rendering.
awk -v a="$v_ms" -v b="$t_ms" -v c="$v_kb" -v d="$t_kb" 'BEGIN {
  rt = a / b; rm = c / d
  printf "%-28s %12.2f %14.2f\n", "ratio to the one-label window", rt, rm
  printf "start-up target (<= 1.10) %s, memory target (<= 1.05) %s\n", (rt <= 1.10 ? "met" : "MISSED"), (rm <= 1.05 ? "met" : "MISSED")
}'
[ "$only" = start-up ] && exit 0

# A command handed to the running program (vesperon --status), from its
# start to its exit; then an arming with no program running, which starts
# one and hands over (the program killed after each).
commands() {
  local probe=$1 vesperon=$2 runs=$3 pid owner i
  export QT_QPA_PLATFORM=xcb
  "$vesperon" >/dev/null 2>&1 &
  pid=$!
  gdbus wait --session --timeout 20 org.vesperon.Vesperon
  "$probe" 1 "$vesperon" --status >/dev/null # not counted, as above
  "$probe" "$runs" "$vesperon" --status | sed 's/^/status /'
  kill "$pid"
  wait "$pid" || true
  for i in $(seq 1 5); do
    while gdbus introspect --session -d org.vesperon.Vesperon -o / >/dev/null 2>&1; do sleep 0.05; done
    "$probe" 1 "$vesperon" --in 0:10:0 | sed 's/^/start /'
    owner=$(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
      -m org.freedesktop.DBus.GetConnectionUnixProcessID org.vesperon.Vesperon | sed -E 's/.*uint32 ([0-9]+).*/\1/')
    kill "$owner"
  done
}
command_results=$(bash "$root/tests/app/qt/desktop-session.sh" bash -c "$(declare -f commands); "'commands "$@"' \
  commands "$bench_build/command_probe" "$vesperon" "$runs" 2>/dev/null)
command_median() { # program
  grep "^$1 " <<<"$command_results" | sed -E "s/.*command_ms=([0-9.]+).*/\1/" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
s_ms=$(command_median status)
a_ms=$(command_median start)
echo
echo "A command, from its start to its exit; medians of $runs runs (the arming: 5)"
printf '%-44s %8s\n' "vesperon --status, handed to the program" "$s_ms ms"
printf '%-44s %8s\n' "vesperon --in 0:10:0, no program running" "$a_ms ms"
awk -v s="$s_ms" -v v="$v_ms" 'BEGIN {
  r = s / v
  printf "%-44s %8.2f\n", "handed over / program start-up (target < 0.5)", r
  printf "command target %s\n", (r < 0.5 ? "met" : "MISSED")
}'

echo
bash "$root/bench/qt/command-alone.sh" "$build" "$runs"

echo
echo "Qt timer engine: lateness of each tick"
"$bench_build/timer_lateness"

echo
echo "While waiting: idle, then armed"
bash "$root/tests/app/qt/desktop-session.sh" /usr/bin/python3 "$root/bench/qt/armed_idle.py" "$vesperon" 60 2>/dev/null

echo
echo "While the command waits for a process to end (--after-exit)"
/usr/bin/python3 "$root/bench/qt/after-exit-idle.py" "$vesperon" 60

echo
echo "While the command waits for a quiet network or processors (--after-quiet)"
/usr/bin/python3 "$root/bench/qt/after-quiet-idle.py" "$vesperon" 60
