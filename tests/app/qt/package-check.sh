#!/usr/bin/env bash
# Makes the Debian package of a built tree with `cpack -G DEB` and checks
# that it installs the command, the program it loads, its desktop entry,
# icons, AppStream metadata, manual page, copyright file and changelog,
# that dpkg would accept it, and that Debian's own checks find nothing:
# lintian no error and no warning, appstreamcli a valid metainfo file
# paired with its desktop entry, desktop-file-validate not a word.
#   package-check.sh BUILD_DIR
set -euo pipefail
build=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
id=org.vesperon.Vesperon
out=$(mktemp -d "${TMPDIR:-/tmp}/vesperon-package.XXXXXX")
trap 'rm -rf "$out"' EXIT

fail() {
  echo "package-check: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
deb=$(ls "$out"/vesperon_*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/vesperon ./usr/lib/x86_64-linux-gnu/vesperon/vesperon-program.so \
  ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
  ./usr/share/icons/hicolor/32x32/apps/vesperon.png ./usr/share/icons/hicolor/48x48/apps/vesperon.png \
  ./usr/share/icons/hicolor/64x64/apps/vesperon.png ./usr/share/man/man1/vesperon.1.gz \
  ./usr/share/doc/vesperon/copyright ./usr/share/doc/vesperon/changelog.Debian.gz; do
  grep -qx "$path" <<<"$contents" || fail "$path is missing"
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "no dependency on Qt Widgets"
dpkg-deb -f "$deb" Depends | grep -qw fonts-wine || fail "no dependency on the Tahoma of fonts-wine"
dpkg-deb -x "$deb" "$out/root"
desktop="$out/root/usr/share/applications/$id.desktop"
grep -qx 'Exec=vesperon' "$desktop" || fail "the desktop entry does not start vesperon"
grep -qx 'Icon=vesperon' "$desktop" || fail "the desktop entry has not the program's icon"

# The copyright file carries LICENSE's copyright and its notice word for word.
copyright="$out/root/usr/share/doc/vesperon/copyright"
grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$root/LICENSE")" "$copyright" || fail "the copyright line is not LICENSE's"
diff <(sed -n '/^Permission/,$p' "$root/LICENSE") \
  <(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//') >&2 ||
  fail "the copyright file's licence is not LICENSE's notice"

dpkg -i --dry-run "$deb" >/dev/null

lintian --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1 || { cat "$out/lintian.log" >&2; fail "lintian"; }
grep -E '^[EW]: ' "$out/lintian.log" >&2 && fail "lintian has errors or warnings"
appstreamcli validate --no-net "$out/root/usr/share/metainfo/$id.metainfo.xml" >"$out/appstream.log" 2>&1 ||
  { cat "$out/appstream.log" >&2; fail "appstreamcli validate"; }
# The metadata and the desktop entry it names, as installed.
appstreamcli validate-tree --no-net "$out/root" >"$out/appstream-tree.log" 2>&1 ||
  { cat "$out/appstream-tree.log" >&2; fail "appstreamcli validate-tree"; }
validated=$(desktop-file-validate "$desktop" 2>&1 || true)
[ -z "$validated" ] || fail "desktop-file-validate: $validated"
echo "package-check: $(basename "$deb") ok"
