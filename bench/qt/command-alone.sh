#!/usr/bin/env bash
# What the Qt-free `vesperon` command costs by itself, with no program
# running and no desktop: the size of its file (and of its code alone), how
# many of the window's symbols it carries, and how long `--version` and
# `--help` take from the start of the process to its exit.
#   bench/qt/command-alone.sh [BUILD_DIR] [RUNS]
# BUILD_DIR is a built tree of the project (default build/linux); the probe
# comes from bench/qt, built into BUILD_DIR/bench-qt.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build/linux}" && pwd)
runs=${2:-51}
vesperon="$build/app/qt/vesperon"
[ -x "$vesperon" ] || { echo "bench: $vesperon is not built" >&2; exit 1; }

bench_build="$build/bench-qt"
cmake -S "$root/bench/qt" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$bench_build" --target command_probe >/dev/null

median() {
  sed -E "s/.*command_ms=([0-9.]+).*/\1/" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "The command by itself (no program, no desktop)"
printf '%-44s %10s\n' "file size, bytes (with debug information)" "$(stat -c %s "$vesperon")"
printf '%-44s %10s\n' "code and data, bytes (text + data + bss)" "$(size "$vesperon" | awk 'NR == 2 { print $4 }')"
printf '%-44s %10s\n' "the window's symbols in it (TForm2, TTimer)" \
  "$(nm -C "$vesperon" | grep -cE 'vesperon::(TForm2|TTimer)\b' || true)"
"$bench_build/command_probe" 3 "$vesperon" --version >/dev/null # not counted: warms the page cache
printf '%-44s %10s\n' "vesperon --version, median of $runs runs" \
  "$("$bench_build/command_probe" "$runs" "$vesperon" --version | median) ms"
printf '%-44s %10s\n' "vesperon --help, median of $runs runs" \
  "$("$bench_build/command_probe" "$runs" "$vesperon" --help | median) ms"
