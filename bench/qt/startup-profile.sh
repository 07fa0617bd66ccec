#!/usr/bin/env bash
# Where the Linux program's start-up goes, counted in instructions (which
# other work on the machine does not change), beside the one-label window:
# each runs under callgrind on a virtual desktop of its own (as in run.sh)
# until it asks the X server to map its window, and the count up to that
# moment is split by the stages of the start.
#   bench/qt/startup-profile.sh [BUILD_DIR]
# BUILD_DIR is a built tree (default build/linux); run.sh builds the
# yardsticks in BUILD_DIR/bench-qt. Needs valgrind.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build/linux}" && pwd)
vesperon="$build/app/qt/vesperon"
bench_build="$build/bench-qt"
[ -x "$vesperon" ] || { echo "profile: $vesperon is not built" >&2; exit 1; }
cmake -S "$root/bench/qt" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$bench_build" --target minimal_text_window >/dev/null
out=$(mktemp -d "${TMPDIR:-/tmp}/vesperon-profile.XXXXXX")
# KEEP_PROFILE keeps the dumps, for callgrind_annotate.
trap '[ -n "${KEEP_PROFILE:-}" ] || rm -rf "$out"' EXIT
[ -z "${KEEP_PROFILE:-}" ] || echo "dumps in $out" >&2

profile() { # out name program
  local pid
  export QT_QPA_PLATFORM=xcb
  # The first dump is taken as the window is mapped: everything before it
  # is the start-up; the second, at the end, the rest of the run.
  valgrind --tool=callgrind --dump-before=xcb_map_window --callgrind-out-file="$1/$2.%p" "$3" >/dev/null 2>&1 &
  pid=$!
  sleep 15
  kill "$pid"
  wait "$pid" || true
}

# PROFILE_DUMPS names a folder of dumps to read again instead.
if [ -n "${PROFILE_DUMPS:-}" ]; then
  out=$PROFILE_DUMPS
else
  bash "$root/tests/app/qt/desktop-session.sh" bash -c "$(declare -f profile); "'profile "$@"' profile \
    "$out" vesperon "$vesperon" 2>/dev/null
  bash "$root/tests/app/qt/desktop-session.sh" bash -c "$(declare -f profile); "'profile "$@"' profile \
    "$out" text "$bench_build/minimal_text_window" 2>/dev/null
fi

# The first dump of each (callgrind numbers them .1, .2, ...).
first() { find "$out" -name "$1.*.1" | head -n1; }
inclusive() { # file function-pattern
  callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
    awk -v f="$2" 'index($0, f) { gsub(",", "", $1); print $1; exit }'
}
total() { callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }'; }

v=$(first vesperon)
t=$(first text)
[ -n "$v" ] && [ -n "$t" ] || { echo "profile: no dump at the map" >&2; exit 1; }
mi() { awk -v n="${1:-0}" 'BEGIN { printf "%8.1f", n / 1e6 }'; }
echo "Instructions until the window is mapped (millions), main thread and all"
printf '%-58s %s\n' "vesperon, in all" "$(mi "$(total "$v")")"
printf '%-58s %s\n' "one-label window, in all" "$(mi "$(total "$t")")"
echo
# Inclusive counts: a stage's line counts what it calls, so the indented
# lines are parts of the line above them.
echo "vesperon, by stage (inclusive)"
for stage in \
  "rtld.c:_dl_start |the dynamic loader before main" \
  "dlopen.c:dlopen@@|loading the program's module (Qt and its libraries)" \
  "QApplication::QApplication(|the application (platform plugin, X, input, theme)" \
  "CommandReceiver::AskForName|asking for the bus name" \
  "CommandReceiver::ClaimName|reading the bus's answer" \
  "ConfigureApplication(|the icon and the design fonts (fontconfig's set-up)" \
  "Program::Program()|the model, the window and its controls" \
  "MainWindow::Realise()|  the controls, made and laid out" \
  "QFontDatabasePrivate::load(|    of which the font faces (each face and size)" \
  "hb_shape_full|    of which shaping the captions" \
  "MainWindow::Show()|showing the window (native window, map)"; do
  printf '%-58s %s\n' "${stage#*|}" "$(mi "$(inclusive "$v" "${stage%%|*}")")"
done
echo
echo "one-label window, by stage (inclusive)"
for stage in \
  "rtld.c:_dl_start |the dynamic loader before main (Qt and its libraries)" \
  "dlopen.c:dlopen@@|loading plugins" \
  "QApplication::QApplication(|the application (platform plugin, X, input, theme)" \
  "QWidget::show()|showing the window" \
  "populateFontDatabase|  of which fontconfig's set-up" \
  "QFontDatabasePrivate::load(|  of which the font face (with fontconfig's set-up)"; do
  printf '%-58s %s\n' "${stage#*|}" "$(mi "$(inclusive "$t" "${stage%%|*}")")"
done
