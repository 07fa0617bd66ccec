#!/usr/bin/env bash
# The manual page: groff reads it without a warning, lexgrog finds its NAME
# line, and its synopsis is the usage that `vesperon --help` prints (the
# same lines, after the one without arguments).
#   manual-page-check.sh VESPERON_BINARY MANUAL_PAGE
set -euo pipefail
binary=$1
page=$2

warnings=$(groff -wall -man -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "manual-page-check: groff: $warnings" >&2; exit 1; }
lexgrog "$page" >/dev/null || { echo "manual-page-check: lexgrog finds no NAME line" >&2; exit 1; }
# Wide enough that no line of the synopsis wraps.
synopsis=$(MANWIDTH=200 man -l "$page" 2>/dev/null | col -b | sed -n '/^SYNOPSIS$/,/^[A-Z]/p' | sed '1d;$d' |
  sed 's/^ *//' | grep -v '^$' | grep -vx vesperon)
usage=$("$binary" --help | sed -n '/^Usage:$/,/^$/p' | sed '1d;$d' | sed 's/^ *//')
if [ "$synopsis" != "$usage" ]; then
  echo "manual-page-check: the synopsis differs from the usage (< --help, > the page):" >&2
  diff <(echo "$usage") <(echo "$synopsis") >&2 || true
  exit 1
fi
echo "manual-page-check: ok"
