#!/usr/bin/env bash
# Makes the Debian package of a built tree with `cpack -G DEB` and checks
# that it installs the command, the program it loads, the manual page, the
# desktop entry and the icons, and that dpkg would accept it.
#   package-check.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d "${TMPDIR:-/tmp}/vesperon-package.XXXXXX")
trap 'rm -rf "$out"' EXIT

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
deb=$(ls "$out"/vesperon_*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/vesperon ./usr/lib/vesperon/vesperon-program.so ./usr/share/man/man1/vesperon.1.gz \
  ./usr/share/applications/vesperon.desktop \
  ./usr/share/icons/hicolor/32x32/apps/vesperon.png ./usr/share/icons/hicolor/48x48/apps/vesperon.png \
  ./usr/share/icons/hicolor/64x64/apps/vesperon.png; do
  grep -qx "$path" <<<"$contents" || { echo "package-check: $path is missing" >&2; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || { echo "package-check: no dependency on Qt Widgets" >&2; exit 1; }
dpkg-deb -f "$deb" Depends | grep -qw fonts-wine || { echo "package-check: no dependency on the Tahoma of fonts-wine" >&2; exit 1; }
dpkg-deb -x "$deb" "$out/root"
grep -qx 'Exec=vesperon' "$out/root/usr/share/applications/vesperon.desktop"
grep -qx 'Icon=vesperon' "$out/root/usr/share/applications/vesperon.desktop"
dpkg -i --dry-run "$deb" >/dev/null
echo "package-check: $(basename "$deb") ok"
