# What each benchmark of this folder starts with, sourced with the script's
# own arguments:
#   source "$(dirname "$0")/wine-bench.sh" "$@"
# It sets root (the project's folder) and build (BUILD_DIR, the first
# argument or build/windows, made absolute: Wine takes only an absolute
# prefix path), runs the script again on a virtual display of its own with
# the arguments it was given, and there sources the Wine session's functions
# (tests/app/win32/wine-session.sh) and sets exe, the built Vesperon.exe.
# need_built FILE... ends the run unless each file has been built.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath "${1:-$root/build/windows}")
if [ -z "${VESPERON_BENCH_DISPLAY:-}" ]; then
    VESPERON_BENCH_DISPLAY=1 exec "$root/tests/support/virtual-display.sh" bash "$0" "$build" "${@:2}"
fi
source "$root/tests/app/win32/wine-session.sh"

exe=$build/app/win32/Vesperon.exe
need_built() {
    local file
    for file; do
        [ -f "$file" ] || { echo "no $file: build the windows preset first" >&2; exit 1; }
    done
}
