#!/usr/bin/env bash
# Installs what is missing, builds the release launcher and the test tree (AddressSanitizer +
# UBSan) and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/format.sh" --check >/dev/null || { "$top/scripts/format.sh" --check; exit 1; }
# Both trees are unity builds (the shared headers and their templates compiled once per batch
# of eight files), with line tables as their only debug information (-g1): the code is the
# same, the compile about half the time. The release launcher is the build the self-update
# test proves (shell_self_update_release): the version, the hosts and the update key it
# patches are each compiled alone, so no batch folds a copy of them into a caller.
export KELO_UNITY=${KELO_UNITY:-ON}
KELO_CMAKE_FLAGS="-DKELO_DEBUG_INFO=lines" "$top/scripts/build.sh" release kelo-launcher
# The test tree embeds the interface the release tree built, and links with lld.
test_flags="-DKELO_DEBUG_INFO=lines -DKELO_RELEASE_LAUNCHER=$top/build/release/src/shell/kelo-launcher"
test_flags+=" -DKELO_FRONTEND_DIST=$top/build/release/src/shell/frontend-dist"
test_flags+=" -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld"
KELO_CMAKE_FLAGS=$test_flags "$top/scripts/build.sh" test
cd "$top/build/test"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
log=Testing/ctest-output.log
mkdir -p Testing
set +e
ctest --output-on-failure -j "$(nproc)" --timeout 600 --repeat until-pass:2 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e

# A test that failed and then passed on its second try is flaky: name it so it gets fixed.
flaky=$(awk '
  match($0, /Test +#[0-9]+: [^ ]+ /) {
    split(substr($0, RSTART, RLENGTH), part, ": "); name = part[2]; sub(/ $/, "", name)
    if ($0 ~ /\.\.\. +Passed/) passed[name] = 1; else failed[name] = 1
  }
  END { for (name in failed) if (name in passed) print name }' "$log" | sort)
if [ -n "$flaky" ]; then
  echo "Passed only on the second try (flaky, to fix):"
  echo "$flaky" | sed 's/^/  /'
fi
[ "$status" -eq 0 ] || exit "$status"

# The web interface: Vitest (its summary line is the last thing it prints).
cd "$top/frontend"
# The interface's formatter and lint in check mode (its types were checked by the build).
npm run check --silent
npm test --silent
