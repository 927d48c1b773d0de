#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Pagevane need.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev
  qt6-webengine-dev libqt6webenginecore6-bin
  libpff-dev libbfio-dev pff-tools
  ghostscript libgs-dev libgs10
  libgtest-dev libgmock-dev
  qpdf poppler-utils python3 zlib1g-dev
  xvfb x11-utils fonts-dejavu-core fonts-noto-cjk
  fonts-symbola libqpdf-dev
  fonts-dejavu-extra xdg-utils
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-noto-core
  clang-format
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
