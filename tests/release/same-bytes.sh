#!/usr/bin/env bash
# The release files are the same bytes from two builds of one tree in two
# folders at two times. The first build is the tree's own build folders
# (build/linux, build/windows, as the presets and scripts/test.sh build
# them, with the tests); the second is the release build
# (scripts/release-files.sh) of a copy of the working tree in another
# folder, with the clock moved on by 400 days for it. Compared: Vesperon.exe,
# the Debian package, SHA256SUMS, and the Linux program and module as built
# (with their debug information). A file that differs is named with its
# first differing offset.
#   tests/release/same-bytes.sh ROOT
set -euo pipefail

root=$(realpath "${1:?usage: same-bytes.sh ROOT}")
first_linux=$root/build/linux
first_windows=$root/build/windows
for file in "$first_linux/app/qt/vesperon" "$first_windows/app/win32/Vesperon.exe"; do
  [ -f "$file" ] || { echo "same-bytes: $file is not built" >&2; exit 1; }
done

# Read once, before either package is made, so both take the same commit's.
commit_time=$(git -C "$root" log -1 --format=%ct)
work=$(mktemp -d "${TMPDIR:-/tmp}/vesperon-same-bytes.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The first build's release files; its package made as anyone makes it in a
# build folder, which takes its time from the tree's last commit.
mkdir "$work/first"
(cd "$first_linux" && env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$work/first-package" >"$work/first-cpack.log" 2>&1) ||
  { cat "$work/first-cpack.log" >&2; exit 1; }
cp "$first_windows/app/win32/Vesperon.exe" "$work"/first-package/vesperon_*.deb "$work/first/"
(cd "$work/first" && sha256sum Vesperon.exe vesperon_*.deb >SHA256SUMS)
cp "$first_linux/app/qt/vesperon" "$first_linux/app/qt/vesperon-program.so" "$work/first/"

# The second: the working tree as it is (committed or not, the files the
# first build was made from), in a folder with another path and name.
tree=$work/second-tree/vesperon-elsewhere
mkdir -p "$tree"
git -C "$root" ls-files -z --cached --others --exclude-standard |
  (cd "$root" && xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh) |
  tar -C "$root" --null -T - -c | tar -C "$tree" -x
# The release build is given the commit's time, as scripts/release.sh
# gives it. Monotonic clocks stay real, so the tools' own waits are not moved.
SOURCE_DATE_EPOCH=$commit_time DONT_FAKE_MONOTONIC=1 faketime -f +400d "$root/scripts/release-files.sh" "$tree" "$work/second" \
  >"$work/second-build.log" 2>&1 || { tail -n 40 "$work/second-build.log" >&2; exit 1; }
cp "$tree/build/linux/app/qt/vesperon" "$tree/build/linux/app/qt/vesperon-program.so" "$work/second/"

different=0
for path in "$work"/first/*; do
  name=$(basename "$path")
  other=$work/second/$name
  if [ ! -f "$other" ]; then
    echo "same-bytes: $name is missing from the second build" >&2
    different=1
    continue
  fi
  # cmp counts bytes from 1; the offset counts from 0.
  if ! answer=$(cmp -- "$path" "$other" 2>&1); then
    if [[ "$answer" =~ differ:\ (byte|char)\ ([0-9]+) ]]; then
      offset=$((BASH_REMATCH[2] - 1))
      printf 'same-bytes: %s differs: first at offset %d (0x%x)\n' "$name" "$offset" "$offset" >&2
    elif [[ "$answer" =~ EOF\ on\ .*\ after\ byte\ ([0-9]+) ]]; then
      printf 'same-bytes: %s differs: one ends at offset %d, the other goes on\n' "$name" "${BASH_REMATCH[1]}" >&2
    else
      echo "same-bytes: $name differs: $answer" >&2
    fi
    different=1
  fi
done
echo "same-bytes: the first build's files ($first_linux, $first_windows):"
(cd "$work/first" && sha256sum -- *)
echo "same-bytes: the second build's files ($tree, 400 days later):"
(cd "$work/second" && sha256sum -- *)
[ "$different" -eq 0 ] || exit 1
echo "same-bytes: every release file is the same"
