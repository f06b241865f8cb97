#!/usr/bin/env bash
# Installs the Debian and npm packages the launcher needs to build, run and test.
# Idempotent: only what is missing is installed. Run as root or with sudo available.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git curl ca-certificates
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libarchive-dev zlib1g-dev
  libbz2-dev liblzma-dev libzstd-dev 7zip libarchive-tools zip unzip
  libbrotli-dev libsecret-1-dev libglib2.0-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless xvfb xauth dbus dbus-x11 gnome-keyring chromium
  librsvg2-bin webp fonts-noto-core fonts-noto-cjk
  libpng-dev libglib2.0-bin webkit2gtk-driver openbox python3 xdotool clang-format minisign lld
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed'; then
    missing+=("$p")
  fi
done
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

top=$(cd "$(dirname "$0")/.." && pwd)
if [ -f "$top/frontend/package-lock.json" ]; then
  if [ ! -d "$top/frontend/node_modules" ] || [ "$top/frontend/package-lock.json" -nt "$top/frontend/node_modules/.package-lock.json" ]; then
    (cd "$top/frontend" && npm ci --no-audit --no-fund)
  fi
fi
