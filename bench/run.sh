#!/usr/bin/env bash
# Builds the benchmarks (release, no sanitizers) and runs them; the last line is the summary.
# Usage: bench/run.sh [benchmark-options]   the download engine (bench_download)
#        bench/run.sh launch                the warm launch and the relay throughput
#        bench/run.sh warm_launch|relay|install|version_list|object_cache|screenshots
#        bench/run.sh seasonal [--out DIR]   the seasonal layers' frame rate, Chromium and the real window
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/build/bench/bench"
case "${1:-}" in
  launch)
    "$top/scripts/build.sh" bench bench_warm_launch bench_relay >/dev/null
    warm=$("$bin/bench_warm_launch")
    relay=$("$bin/bench_relay")
    printf '%s\n%s\n' "$warm" "$relay"
    echo "$(tail -n 1 <<<"$warm"); $(tail -n 1 <<<"$relay")"
    ;;
  seasonal)
    shift
    exec "$top/bench/seasonal_frames.sh" "$@"
    ;;
  warm_launch | relay | install | version_list | object_cache | screenshots)
    name=$1
    shift
    "$top/scripts/build.sh" bench "bench_$name" >/dev/null
    exec "$bin/bench_$name" "$@"
    ;;
  *)
    "$top/scripts/build.sh" bench bench_download >/dev/null
    exec "$bin/bench_download" "$@"
    ;;
esac
