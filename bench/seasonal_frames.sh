#!/usr/bin/env bash
# Builds the launcher and the test host (release) and measures the seasonal layers' frame rate in
# headless Chromium and in the real window under Xvfb. Usage: bench/seasonal_frames.sh [--out DIR]
# (DIR receives a screenshot of each season from the real window).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" bench kelo-launcher kelo-testhost >/dev/null
node "$top/bench/seasonal_frames.mjs" "$top/build/bench/tests/kelo-testhost" 2> >(grep -v '^\[testhost\]' >&2) |
  grep -v '^\[testhost\]'
xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
  python3 "$top/bench/seasonal_frames.py" --launcher "$top/build/bench/src/shell/kelo-launcher" "$@" \
  2> >(grep -v -e '^dbus-daemon' -e 'SpiRegistry' -e '^GNOME_KEYRING' >&2)
