#!/usr/bin/env bash
# Launch to window of Vesperon.exe under Wine, side by side with the
# smallest Win32 window of the same title, size and place with one static
# text (minimal_text_window.cpp), in a virtual display and a Wine prefix
# of the benchmark's own. Each is launched RUNS times, in turn, after one
# launch of each that is not counted (Wine's services, the page cache);
# the moment is the X server's map of the window named "Vesperon", seen by
# bench/qt/launch_probe.cpp, built here for the machine. Each is ended by
# closing its window, as the title bar does: a Wine program killed with a
# tray icon keeps the next start in the session waiting some 1.8 s.
#   bench/win32/startup.sh [BUILD_DIR] [RUNS]
source "$(dirname "$0")/wine-bench.sh" "$@"
runs=${2:-11}

need_built "$exe"
tools=$build/bench-tools
cmake -S "$root/bench/win32" -B "$tools" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$tools" --target minimal_text_window >/dev/null
probe=$tools/launch_probe
g++ -std=c++20 -O2 -o "$probe" "$root/bench/qt/launch_probe.cpp" -lxcb

load=$(cut -d' ' -f1-3 /proc/loadavg)
session_start "$build/bench/win32/prefix"
"$wineserver" -p || true # one wineserver for every launch, as a desktop session has
launch() { "$probe" --close --title Vesperon "$wine" "$1" | sed -E 's/.*startup_ms=([0-9.]+).*/\1/'; }
launch "$exe" >/dev/null
launch "$tools/minimal_text_window.exe" >/dev/null
program=()
minimal=()
for run in $(seq 1 "$runs"); do
    if [ $((run % 2)) = 1 ]; then
        program+=("$(launch "$exe")")
        minimal+=("$(launch "$tools/minimal_text_window.exe")")
    else
        minimal+=("$(launch "$tools/minimal_text_window.exe")")
        program+=("$(launch "$exe")")
    fi
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
p=$(median "${program[@]}")
m=$(median "${minimal[@]}")
echo "Launch until the window is mapped under Wine; medians of $runs runs each"
echo "(load average before the runs $load, on $(nproc) processors)"
printf '%-40s %8s ms\n' "Vesperon.exe" "$p"
printf '%-40s %8s ms\n' "minimal Win32 window with one text" "$m"
awk -v a="$p" -v b="$m" 'BEGIN { printf "%-40s %8.2f\n", "ratio", a / b }'
