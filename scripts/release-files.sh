#!/usr/bin/env bash
# Builds the release files of the source tree TREE in its own build folders
# (the presets' build/linux and build/windows, without the tests) and puts
# them into OUTPUT_DIR: Vesperon.exe, the Debian package and SHA256SUMS,
# which lists both. SOURCE_DATE_EPOCH (the last commit's time) must be set:
# it is the package's time. scripts/release.sh gives it a clean export of a
# commit; the release bytes test gives it a copy of the working tree.
#   scripts/release-files.sh TREE OUTPUT_DIR
# CMAKE_BUILD_PARALLEL_LEVEL sets how many jobs build at once.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 TREE OUTPUT_DIR" >&2; exit 2; }
tree=$(realpath "$1")
out=$2
[[ "${SOURCE_DATE_EPOCH:-}" =~ ^[0-9]+$ ]] ||
  { echo "release-files: SOURCE_DATE_EPOCH is not set to the last commit's time" >&2; exit 2; }
export SOURCE_DATE_EPOCH
mkdir -p "$out"
out=$(realpath "$out")

cd "$tree"
echo "==== release: Linux program and package"
cmake --preset linux -DVESPERON_BUILD_TESTS=OFF >/dev/null
cmake --build build/linux
(cd build/linux && cpack -G DEB -B "$tree/build/linux/release-package" >/dev/null)
debs=("$tree"/build/linux/release-package/vesperon_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || { echo "release-files: cpack made no single package" >&2; exit 1; }

echo "==== release: Windows program"
cmake --preset windows -DVESPERON_BUILD_TESTS=OFF >/dev/null
cmake --build build/windows --target Vesperon

cp build/windows/app/win32/Vesperon.exe "${debs[0]}" "$out/"
(cd "$out" && sha256sum Vesperon.exe "$(basename "${debs[0]}")" >SHA256SUMS)
