#!/usr/bin/env bash
# Figures of the Windows program: the size of Vesperon.exe (target: under
# 1 MiB), the time from launch to its window under Wine, and the lateness
# of its timer engine (never early, at most 5 ms late), in a virtual
# display and a Wine prefix of the benchmark's own.
#   bench/win32/bench.sh [BUILD_DIR] [RUNS]
source "$(dirname "$0")/wine-bench.sh" "$@"
runs=${2:-5}

need_built "$exe"

size=$(stat -c %s "$exe")
echo "Vesperon.exe: $size bytes ($((size / 1024)) KiB), target under 1 MiB: $([ "$size" -lt 1048576 ] && echo met || echo MISSED)"
echo "DLLs it imports: $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/.*DLL Name: //p' | tr '\n' ' ')"

# The timer tool, cross-built beside the program from its own libraries.
tools=$build/bench-tools
cmake -S "$root/bench/win32" -B "$tools" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$tools" >/dev/null

session_start "$build/bench/win32/prefix"
layout_from "$build/tests/support/layout_regions.exe"
"$wineserver" -p || true # keep one wineserver, as a desktop session would
# A first run starts Wine's own services; it is reported apart.
times=()
for run in $(seq 0 "$runs"); do
    start=$(date +%s%N)
    "$wine" "$exe" >/dev/null 2>&1 &
    pid=$!
    session_pids+=("$pid")
    end=$((SECONDS + 60))
    until visible_window; do
        [ "$SECONDS" -lt "$end" ] || { echo "no window within 60 s" >&2; exit 1; }
        sleep 0.01
    done
    elapsed=$((($(date +%s%N) - start) / 1000000))
    click_on Button2 # "Cancel"
    wait "$pid" || true
    if [ "$run" -eq 0 ]; then
        echo "launch to window, first run in the session: $elapsed ms"
    else
        times+=("$elapsed")
    fi
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "launch to window, $runs further runs (ms): $(echo $sorted)"
echo "median: $(echo "$sorted" | sed -n "$(((runs + 1) / 2))p") ms"

echo "Windows timer engine: lateness of each tick"
"$wine" "$tools/timer_lateness.exe"
