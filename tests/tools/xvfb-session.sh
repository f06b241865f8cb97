#!/usr/bin/env bash
# Runs a command on an Xvfb display and a D-Bus session of its own:
#   xvfb-session.sh [-s "server arguments"] command [args...]
# Xvfb picks a free display itself and reports it (-displayfd), so tests that start at the same
# moment never share a display, as they can with xvfb-run's search for a free number.
set -uo pipefail
server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then
  server_args=$2
  shift 2
fi
work=$(mktemp -d)
# shellcheck disable=SC2086  # the server arguments are words
Xvfb -displayfd 3 -nolisten tcp $server_args 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 300); do
  [ -s "$work/display" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    cat "$work/xvfb.log" >&2
    echo "Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not report its display" >&2
  exit 1
fi
DISPLAY=":$(tr -d '[:space:]' <"$work/display")" dbus-run-session -- "$@"
