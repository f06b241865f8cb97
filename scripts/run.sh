#!/usr/bin/env bash
# Installs what is missing, builds the launcher and starts it. The data folder `.kelo` is
# created beside the executable, so the build folder must be writable.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" release kelo-launcher
exec "$top/build/release/src/shell/kelo-launcher" "$@"
