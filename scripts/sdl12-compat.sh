#!/bin/bash
# Builds the run-time and runs its tests against sdl12-compat (SDL 1.2's
# interface on top of SDL2) in build-compat, without touching the system's
# packages: Debian's libsdl1.2-compat, -shim and -dev packages are fetched
# with `apt-get download` and unpacked with `dpkg -x` into
# build-compat/sdl12-compat, and the build finds SDL there (pkg-config files
# pointed at that folder and its headers searched before the system's for
# <SDL/...>, the library found through the programs' run path).
# The classic SDL 1.2 build (build/) is untouched: the switch is the build
# folder. Installing libsdl1.2-compat-dev itself would replace libsdl1.2-dev
# system-wide.
# Usage: scripts/sdl12-compat.sh [ctest arguments...]
set -e
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run tests
# SDL2's run-time, which sdl12-compat loads; harmless beside SDL 1.2.
dpkg-query -W -f='${Status}' libsdl2-2.0-0 2>/dev/null | grep -q "install ok installed" ||
  DEBIAN_FRONTEND=noninteractive $([ "$(id -u)" = 0 ] || echo sudo) apt-get install -y -qq libsdl2-2.0-0 >/dev/null

B=$PWD/build-compat
P=$B/sdl12-compat
ARCH_LIB=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)
if [ ! -e $P/$ARCH_LIB/sdl12-compat/libSDL-1.2.so.0 ]; then
  rm -rf $P && mkdir -p $P/debs
  (cd $P/debs && apt-get download -qq libsdl1.2-compat libsdl1.2-compat-shim libsdl1.2-compat-dev)
  for deb in $P/debs/*.deb; do dpkg -x "$deb" $P; done
  # pkg-config files pointed at the unpacked tree; SDL_mixer (built against
  # SDL 1.2's interface, so it runs on either) keeps the system's library
  # and gets its header beside the compat headers, so that every SDL header
  # comes from one folder.
  pc=$P/$ARCH_LIB/pkgconfig
  sed -i -e "s|^prefix=.*|prefix=$P/usr|" -e "s|^libdir=.*|libdir=$P/$ARCH_LIB|" \
    -e "s|^includedir=.*|includedir=$P/usr/include|" $pc/sdl.pc $pc/sdl12_compat.pc
  cp /usr/include/SDL/SDL_mixer.h $P/usr/include/SDL/
  sed -e "s|^includedir=.*|includedir=$P/usr/include|" /$ARCH_LIB/pkgconfig/SDL_mixer.pc > $pc/SDL_mixer.pc
  sed -i -e "s|^libdir=.*|libdir=/$ARCH_LIB|" $pc/SDL_mixer.pc
fi

# ccache speeds up the rebuilds when it is installed.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
PKG_CONFIG_PATH=$P/$ARCH_LIB/pkgconfig cmake -S . -B $B -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "${launcher[@]}" \
  -DCMAKE_C_FLAGS="-I$P/usr/include" -DCMAKE_CXX_FLAGS="-I$P/usr/include" \
  -DCMAKE_BUILD_RPATH="$P/$ARCH_LIB" >/dev/null 2>$B/cmake-warnings.log
cmake --build $B -j2
# The programs of the build load sdl12-compat, never the classic library.
loaded=$(ldd $B/mox | grep "libSDL-1.2.so.0")
echo "mox loads:$loaded"
case "$loaded" in
  *"=> $P/"*) ;;
  *) echo "sdl12-compat: mox does not load the unpacked sdl12-compat" >&2; exit 1 ;;
esac
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOX_NO_SPLASH=1
(cd $B && ctest --output-on-failure -j2 "$@")
echo "sdl12-compat: build and tests passed"
