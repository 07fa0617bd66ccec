#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, on a free display
# number, and stops the server when the command ends. The one place that
# says what screen the tests get.
#   virtual-display.sh COMMAND [ARGS...]
set -euo pipefail
[ "$#" -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
# -noreset: the server keeps its state while no client is connected, as
# between a notification area that ends and the next one.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
