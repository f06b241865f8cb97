#!/usr/bin/env bash
# Builds the benchmarks (release, no sanitizers) and runs them; the last line is the summary.
# Usage: bench/run.sh [--server-cpus LIST] [benchmark-options]   the download engine (bench_download)
#        bench/run.sh launch                the warm launch and the relay throughput
#        bench/run.sh warm_launch|relay|install|version_list|object_cache|screenshots|modpack|zip_open
#        bench/run.sh install|modpack --server-cpus LIST   their fixture server on those cores
#        bench/run.sh install [--objects N[,M]] [--rounds R]   by object count (default 4000,40000)
#        bench/run.sh modpack [--files N,M] [--overrides N,M] [--rounds R]   by listed and override files
#        bench/run.sh content_search        typing a query to its hits (Chromium, test host)
#        bench/run.sh skins_screen          the skins screen's 3D player (real window, Xvfb)
#        bench/run.sh seasonal [--out DIR]   the seasonal layers' frame rate, Chromium and the real window
#        bench/run.sh shell_startup [--runs N] [--date T]  the window's complete paint, frame rate and memory against a blank WebKitGTK window, returning and first starts
#        bench/run.sh shell_startup --instance-files 200000 [--runs N]  the returning start's paint with that many files under instances/ against none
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
  shell_startup)
    shift
    exec "$top/bench/shell_startup.sh" "$@"
    ;;
  seasonal)
    shift
    exec "$top/bench/seasonal_frames.sh" "$@"
    ;;
  warm_launch | relay | install | version_list | object_cache | screenshots | modpack | zip_open)
    name=$1
    shift
    "$top/scripts/build.sh" bench "bench_$name" >/dev/null
    exec "$bin/bench_$name" "$@"
    ;;
  content_search)
    "$top/scripts/build.sh" bench kelo-testhost >/dev/null
    exec node "$top/bench/content_search.mjs" "$top/build/bench/tests/kelo-testhost"
    ;;
  skins_screen)
    "$top/scripts/build.sh" bench kelo-launcher >/dev/null
    exec xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- \
      python3 "$top/bench/skins_screen.py" --launcher "$top/build/bench/src/shell/kelo-launcher"
    ;;
  *)
    "$top/scripts/build.sh" bench bench_download >/dev/null
    exec "$bin/bench_download" "$@"
    ;;
esac
