#!/usr/bin/env bash
# Installs the Debian packages the editor needs to build and run, and, with
# "--tests", the ones its tests need. Installs only what is missing; works as
# root and as a normal user with sudo.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config
          qt6-base-dev qt6-translations-l10n libgl-dev libxcb1-dev libfontconfig-dev libenchant-2-dev
          fonts-liberation fonts-dejavu-core fonts-dejavu-extra)
if [ "${1:-}" = "--tests" ]; then
  packages+=(xvfb xdotool x11-utils xclip imagemagick poppler-utils pandoc
             clang libclang-rt-14-dev python3 libreoffice-writer-nogui
             dbus at-spi2-core python3-gi gir1.2-atspi-2.0
             desktop-file-utils appstream
             openbox wmctrl adwaita-icon-theme locales x11-xkb-utils hunspell-de-de)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

# The end-to-end tests run the program as its users do, under a German locale.
ensure_german_locale() {
  [ "${1:-}" = "--tests" ] || return 0
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  command -v locale-gen >/dev/null || return 0
  $sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
}

if [ ${#missing[@]} -eq 0 ]; then
  ensure_german_locale "${1:-}"
  exit 0
fi

echo "Installiere: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
ensure_german_locale "${1:-}"
