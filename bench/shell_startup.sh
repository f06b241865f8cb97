#!/usr/bin/env bash
# Builds the release launcher and measures its start-up under Xvfb; the last line is the summary.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" release kelo-launcher >/dev/null
exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
  python3 "$top/bench/shell_startup.py" --launcher "$top/build/release/src/shell/kelo-launcher" "$@" \
  2> >(grep -v -e '^dbus-daemon' -e 'SpiRegistry' >&2)
