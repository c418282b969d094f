#!/usr/bin/env bash
# Installs the Debian packages that building and testing velt need (the
# tests run Doxygen on the headers); with the argument "fuzz", also clang
# for the fuzz targets (make fuzz); "docs" needs nothing more (make docs).
# Silent when everything is present.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev librapidcheck-dev
  libsqlite3-dev libpq-dev postgresql
  qt6-base-dev libgl-dev libqt6sql6-sqlite
  doxygen
)
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq && apt-get install -y -qq "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  echo "Cannot install packages here. Run:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
