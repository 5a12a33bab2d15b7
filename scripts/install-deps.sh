#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs that are missing (through sudo when not
# root). Everything comes from Debian's own archive.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    qt6-svg-dev desktop-file-utils appstream man-db dpkg-dev shared-mime-info
    xvfb xauth fonts-dejavu-core fonts-liberation2
    libsqlite3-dev sqlite3 libcurl4-openssl-dev influxdb python3-construct
    libshp-dev python-cartopy-data libxml2-utils
    postgresql libpq-dev libmuparser-dev curl
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
