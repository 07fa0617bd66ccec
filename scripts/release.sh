#!/usr/bin/env bash
# Builds the release files of the commit checked out, from a clean export of
# it in a fresh folder of its own, into one folder: Vesperon.exe, the Debian
# package and SHA256SUMS. Every build of one commit gives the same bytes, so
# anyone can rebuild a download and compare (README, "Releases").
#   scripts/release.sh [OUTPUT_DIR]     (default: build/release)
# Refuses a tree with uncommitted changes: the files would not be the
# commit's. Installs what is missing first, as the other scripts do.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
given=${1:+$(realpath -m "$1")}
cd "$root"

changes=$(git status --porcelain)
if [ -n "$changes" ]; then
  echo "release: the tree has uncommitted changes; commit or stash them first:" >&2
  echo "$changes" >&2
  exit 1
fi

out=${given:-$root/build/release}
if [ -e "$out" ] && [ -n "$(ls -A "$out")" ]; then
  # Only the folder this script makes by default is emptied.
  if [ -z "$given" ]; then
    rm -rf "$out"
  else
    echo "release: $out is not empty" >&2
    exit 1
  fi
fi

"$root/scripts/setup.sh"

commit=$(git rev-parse HEAD)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH
work=$(mktemp -d "${TMPDIR:-/tmp}/vesperon-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/vesperon
mkdir "$tree"
git archive --format=tar "$commit" | tar -x -C "$tree"

"$root/scripts/release-files.sh" "$tree" "$out"

echo "==== release files of $commit in $out:"
(cd "$out" && cat SHA256SUMS)
