#!/bin/bash
# Builds the run-time and runs its tests against Debian's libsdl1.2-compat-dev
# (SDL 1.2's interface on top of SDL2), in build-compat, then puts the
# classic SDL 1.2 back. Installing one package replaces the other system-wide,
# so this never runs as part of scripts/test.sh; the classic one is restored
# even when the build or a test fails.
# Usage: scripts/sdl12-compat.sh           build and test against sdl12-compat
#        scripts/sdl12-compat.sh classic   only put the classic SDL 1.2 back
set -e
cd "$(dirname "$0")/.."
SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
install_pkgs() { DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$@" >/dev/null; }
classic() {
  echo "Putting the classic SDL 1.2 back (libsdl1.2-dev)"
  install_pkgs libsdl1.2-dev libsdl-mixer1.2-dev
}
if [ "${1:-}" = classic ]; then
  classic
  exit 0
fi
bash scripts/install-deps.sh run tests
trap classic EXIT
$SUDO apt-get update -qq
install_pkgs libsdl1.2-compat-dev
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOX_NO_SPLASH=1
cmake -S . -B build-compat -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-compat -j "$(nproc)"
(cd build-compat && ctest --output-on-failure -j "$(nproc)")
echo "sdl12-compat: build and tests passed"
