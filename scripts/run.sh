#!/usr/bin/env bash
# Installs what is missing, builds the Linux program and starts it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"
cmake --preset linux >/dev/null
cmake --build --preset linux --target vesperon --parallel "$(nproc)"
exec "$root/build/linux/app/qt/vesperon"
