#!/usr/bin/env bash
# Every request of the maker's service is built from its constant in src/service: fails on a
# text of src/ outside src/service that starts with one of the service's paths ("/auth/...",
# "/launcher/..."), and on a constant of service_requests.h that nothing outside it uses.
# Usage: scripts/check-service-requests.sh [SRC_DIR]   (default: the tree's src/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
src=${1:-$top/src}
requests="$src/service/service_requests.h"
if [ ! -f "$requests" ]; then
  echo "check-service-requests: no $requests" >&2
  exit 2
fi

status=0
while IFS=: read -r path number _; do
  echo "src/${path#"$src/"}:$number: a path of the maker's service written by hand; use its constant in service/service_requests.h"
  status=1
done < <(grep -rnE '"/(auth|launcher)/' "$src" --include='*.h' --include='*.cpp' --exclude-dir=service || true)

for name in $(sed -n 's/^inline constexpr ServiceRequest \(k[A-Za-z0-9]*\){.*/\1/p' "$requests"); do
  if ! grep -rqw "$name" "$src" --include='*.h' --include='*.cpp' --exclude=service_requests.h; then
    echo "src/service/service_requests.h: $name is used by no request"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "check-service-requests: every request of the maker's service uses its constant"
exit "$status"
