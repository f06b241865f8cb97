#!/usr/bin/env bash
# scripts/check-service-requests.sh against small trees: a clean one passes, each fault is named.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/service" "$tree/accounts"
cat > "$tree/service/service_requests.h" <<'END'
inline constexpr ServiceRequest kAccountMe{"GET", "/auth/me", ServiceToken::account};
inline constexpr ServiceRequest kLauncherConfig{"GET", "/launcher/config", ServiceToken::none};
END
printf 'auto me = service_request(endpoints, kAccountMe);\nauto c = service_request(endpoints, kLauncherConfig);\n' \
  > "$tree/accounts/me.cpp"
"$check" "$tree" > /dev/null

printf 'auto me = service_request(endpoints, kAccountMe);\nauto url = base + "/launcher/config?x=1";\n' \
  > "$tree/accounts/me.cpp"
if out=$("$check" "$tree"); then
  echo "a path written by hand passed the check"; exit 1
fi
for expected in "src/accounts/me.cpp:2: a path of the maker's service written by hand" \
                'src/service/service_requests.h: kLauncherConfig is used by no request'; do
  grep -qF "$expected" <<< "$out" || { echo "missing: $expected"; echo "$out"; exit 1; }
done
