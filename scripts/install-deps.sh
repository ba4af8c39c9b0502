#!/usr/bin/env bash
# Installs the Debian packages the library needs, only when some are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev lld ccache pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libboost1.81-dev libssl-dev libsimdjson-dev
  libplist-dev libicu-dev libxml2-dev libjpeg62-turbo-dev zlib1g-dev
  libcairo2-dev libpango1.0-dev fonts-dejavu-core libpng-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev libatk1.0-dev xvfb xauth xdotool clang-format
  libxtst-dev libxdamage-dev dbus weston
  at-spi2-core gir1.2-atspi-2.0 python3-gi python3-pyatspi orca speech-dispatcher
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
