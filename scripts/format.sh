#!/usr/bin/env bash
# Formats the C++ sources of src/, tests/ and bench/ with the tree's .clang-format.
# Usage: scripts/format.sh [--check]   --check changes nothing: it lists each file that would
# change with its count of changed lines, and fails when there is one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
check=false
case "${1:-}" in
  --check) check=true ;;
  "") ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
command -v clang-format >/dev/null || { echo "format: clang-format is missing (scripts/install-deps.sh)" >&2; exit 2; }

mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
if ! $check; then
  printf '%s\0' "${files[@]}" | xargs -0 -r -P "${KELO_JOBS:-$(nproc)}" -n 20 clang-format -i
  exit 0
fi

# One pass over every file in batches (clang-format alone, side by side), then each file that
# would change with its count of changed lines.
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" | xargs -0 -r -P "${KELO_JOBS:-$(nproc)}" -n 50 \
  clang-format --dry-run 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: .*clang-format-violations.*/\1/p' | sort -u)
report=""
for f in ${unformatted[@]+"${unformatted[@]}"}; do
  n=$(clang-format "$f" | diff "$f" - | grep -c "^<" || true)
  [ "$n" -gt 0 ] && report+="$f: $n lines"$'\n'
done
report=${report%$'\n'}
changed_files=0
changed_lines=0
if [ -n "$report" ]; then
  echo "$report"
  changed_files=$(echo "$report" | wc -l)
  changed_lines=$(echo "$report" | awk '{n += $(NF - 1)} END {print n}')
fi
echo "format: $changed_files of ${#files[@]} files would change ($changed_lines lines)"
[ "$changed_files" -eq 0 ]
