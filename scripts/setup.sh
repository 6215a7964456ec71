#!/usr/bin/env bash
# Installs the Debian packages Qova needs to build, run and test, only those missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config mold
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-image-formats-plugins libqt6svg6
  libplist-dev libplist-utils
  libx11-dev libxtst-dev libxkbcommon-dev libxkbcommon-x11-dev libxi-dev libxcb1-dev libxcb-xkb-dev libxcb-xtest0-dev libxcb-xinput-dev libxcb-randr0-dev libasound2-dev
  libglib2.0-dev libsecret-1-dev gvfs gvfs-backends gnome-keyring python3-dbusmock python3-pyftpdlib
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-xkb-utils x11-xserver-utils xkb-data dbus dbus-bin dbus-x11 openbox
  clang-format desktop-file-utils pkexec
  sxhkd xbindkeys
  openbox xfce4-panel trayer libglib2.0-bin gsettings-desktop-schemas
  libical-dev iproute2
  thunar pcmanfm caja at-spi2-core libatk-adaptor libgail-common
  python3 libxml2-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
