#!/usr/bin/env bash
# Builds the benchmarks (release, no sanitizers) and runs them; the last line is the summary.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" bench bench_download >/dev/null
exec "$top/build/bench/bench/bench_download" "$@"
