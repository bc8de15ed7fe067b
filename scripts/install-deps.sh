#!/usr/bin/env bash
# Installs every Debian package the build, the app and the tests need.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache git python3
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  libqt6sql6-sqlite libqt6sql6-psql libqt6concurrent6
  libgl-dev libglx-dev libopengl-dev libvulkan-dev libxkbcommon-dev
  qtkeychain-qt6-dev libsecret-1-0
  libquazip1-qt6-dev zlib1g-dev
  libbox2d-dev
  nlohmann-json3-dev
  libcpp-httplib-dev libssl-dev
  libsodium-dev libsqlite3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang-16 libclang-rt-16-dev
  xvfb xauth gnome-keyring dbus dbus-x11 libsecret-tools
  fonts-dejavu-core xdg-utils
  postgresql
  nginx-light openssl
  libavcodec-dev libavformat-dev libavfilter-dev libswscale-dev libavutil-dev
  ffmpeg poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
