#!/usr/bin/env bash
# Installs what is missing, builds the test tree (AddressSanitizer + UBSan) and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" test
cd "$top/build/test"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --output-on-failure -j "$(nproc)" --timeout 600 --repeat until-pass:2

# The web interface: Vitest (its summary line is the last thing it prints).
cd "$top/frontend"
npm test --silent
