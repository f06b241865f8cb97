#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh release|test [target...]
# KELO_CMAKE_FLAGS: further cache settings for the configure step (split on blanks).
# KELO_UNITY=ON compiles each library's and test executable's sources in batches of eight (a
# unity build: the shared headers and their templates compiled once per batch, not per file);
# OFF compiles each file on its own, as an edit-and-rebuild loop wants. Unset, a tree keeps the
# setting it was configured with (a new tree: OFF).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
shift || true
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELO_SANITIZE=OFF -DKELO_BUILD_TESTS=OFF) ;;
  test) flags=(-DCMAKE_BUILD_TYPE=Debug -DKELO_SANITIZE=ON -DKELO_BUILD_TESTS=ON) ;;
  bench) flags=(-DCMAKE_BUILD_TYPE=Release -DKELO_SANITIZE=OFF -DKELO_BUILD_TESTS=ON -DKELO_BUILD_BENCH=ON) ;;
  *) echo "usage: $0 release|test|bench [target...]" >&2; exit 2 ;;
esac
dir="$top/build/$kind"
read -r -a extra <<<"${KELO_CMAKE_FLAGS:-}"
if [[ -n ${KELO_UNITY:-} ]]; then flags+=(-DCMAKE_UNITY_BUILD="$KELO_UNITY"); fi
cmake -S "$top" -B "$dir" -G Ninja "${flags[@]}" ${extra[@]+"${extra[@]}"} >/dev/null
jobs=${KELO_JOBS:-$(nproc)}
cmake --build "$dir" -j "$jobs" ${1:+--target "$@"}
