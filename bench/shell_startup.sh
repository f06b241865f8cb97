#!/usr/bin/env bash
# Builds the release launcher and the blank WebKitGTK window and measures both under Xvfb and a
# D-Bus session of their own; the last line is the summary with the ratios.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" release kelo-launcher >/dev/null
"$top/scripts/build.sh" bench blank_webview >/dev/null
exec "$top/tests/tools/xvfb-session.sh" -s "-screen 0 1280x800x24" \
  python3 "$top/bench/shell_startup.py" --launcher "$top/build/release/src/shell/kelo-launcher" \
  --blank "$top/build/bench/bench/blank_webview" "$@" \
  2> >(grep -v -e '^dbus-daemon' -e 'SpiRegistry' >&2)
