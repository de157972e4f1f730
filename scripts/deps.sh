#!/usr/bin/env bash
# Installs the Debian packages the editor needs to build and run, and, with
# "--tests", the ones its tests need. Installs only what is missing; works as
# root and as a normal user with sudo.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config
          qt6-base-dev qt6-translations-l10n libgl-dev
          fonts-liberation fonts-dejavu-core fonts-dejavu-extra)
if [ "${1:-}" = "--tests" ]; then
  packages+=(xvfb xdotool x11-utils xclip imagemagick poppler-utils pandoc
             clang libclang-rt-14-dev python3 libreoffice-writer-nogui
             dbus at-spi2-core python3-gi gir1.2-atspi-2.0
             desktop-file-utils appstream)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installiere: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
