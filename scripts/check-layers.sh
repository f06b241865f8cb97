#!/usr/bin/env bash
# Fails on an include that points up the layer order (KELO_LAYERS in cmake/Layers.cmake, then
# shell), on a folder of src/ that is not in the order, and on a GTK header outside src/shell.
# Usage: scripts/check-layers.sh [SRC_DIR]   (default: the tree's src/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
src=${1:-$top/src}
order="$(sed -n 's/^set(KELO_LAYERS \(.*\))$/\1/p' "$top/cmake/Layers.cmake") shell"
if [ "$order" = " shell" ]; then
  echo "check-layers: no set(KELO_LAYERS ...) line in cmake/Layers.cmake" >&2
  exit 2
fi

status=0
for folder in "$src"/*/; do
  name=$(basename "$folder")
  case " $order " in
    *" $name "*) ;;
    *) echo "src/$name: not a layer; add it to KELO_LAYERS in cmake/Layers.cmake"; status=1 ;;
  esac
done

# path:line:text of every include, judged by the layer of the including file.
if ! grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$src" --include='*.h' --include='*.cpp' \
  | awk -v order="$order" -v src="$src/" '
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
    {
      path = $0; sub(/:.*/, "", path); rel = substr(path, length(src) + 1)
      layer = rel; sub(/\/.*/, "", layer)
      text = $0; sub(/^[^:]*:[0-9]+:/, "", text)
      if (!(layer in rank)) next
      if (match(text, /"[a-z_]+\//)) {
        used = substr(text, RSTART + 1, RLENGTH - 2)
        if ((used in rank) && rank[used] > rank[layer]) {
          print "src/" rel ": " layer " includes the higher layer " used ": " text; bad = 1
        }
      }
      if (layer != "shell" && text ~ /<(gtk|gdk|gdk-pixbuf|webkit2|libsoup|JavaScriptCore)\//) {
        print "src/" rel ": only src/shell includes GTK headers: " text; bad = 1
      }
    }
    END { exit bad }'; then
  status=1
fi
[ "$status" -eq 0 ] && echo "check-layers: every include points down the order: $order"
exit "$status"
