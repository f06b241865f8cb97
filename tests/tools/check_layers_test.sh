#!/usr/bin/env bash
# scripts/check-layers.sh against small trees: a clean one passes, each fault is named.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/base" "$tree/net" "$tree/shell"
printf '#include "base/result.h"\n#include <string>\n' > "$tree/net/client.cpp"
printf '#include <gtk/gtk.h>\n#include "app/app.h"\n' > "$tree/shell/window.cpp"
"$check" "$tree" > /dev/null

printf '#include "net/client.h"\n' > "$tree/base/files.h"
printf '  #  include <webkit2/webkit2.h>\n' > "$tree/net/view.cpp"
mkdir "$tree/stray"
if out=$("$check" "$tree"); then
  echo "upward includes passed the check"; exit 1
fi
for expected in 'src/base/files.h: base includes the higher layer net' \
                'src/net/view.cpp: only src/shell includes GTK headers' \
                'src/stray: not a layer'; do
  grep -qF "$expected" <<< "$out" || { echo "missing: $expected"; echo "$out"; exit 1; }
done
