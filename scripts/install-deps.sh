#!/bin/bash
# Installs the Debian packages the build, the tests and the benchmarks need,
# when any of them is missing. Safe to run again.
set -e
PKGS=(build-essential cmake ninja-build pkg-config libsdl1.2-dev libsdl-mixer1.2-dev
      zlib1g-dev libminizip-dev libpng-dev libgtest-dev clang libclang-rt-14-dev
      lua5.4 xvfb xdotool x11-apps imagemagick zip unzip liballegro4-dev valgrind
      sox freepats)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
