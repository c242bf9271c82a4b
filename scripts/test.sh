#!/bin/bash
# Builds everything and runs the whole test suite: as a normal optimised build
# under both memory schemes (guard pages, then MOX_CHECKED_MEMORY=1 for the
# checked one; the package and include checks run once), and once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then the run-time built for
# a big-endian processor (s390x, under QEMU) must draw the same frames, and
# so must the web build in headless Chromium. The two native builds use the
# two generators (Ninja, then CMake's default, Unix Makefiles), so the build
# keeps working with both.
set -e
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run tests
JOBS=$(nproc)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOX_NO_SPLASH=1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$JOBS"
(cd build && ctest --output-on-failure -j "$JOBS")
(cd build && MOX_CHECKED_MEMORY=1 ctest --output-on-failure -j "$JOBS" -E '^(Package|LayerCheck)[.]')

cmake -S . -B build-san -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug -DMOX_SANITIZE=ON >/dev/null
cmake --build build-san -j "$JOBS"
# Leaks are checked; tests/lsan.supp names the outside libraries' own.
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
(cd build-san && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$JOBS")

# A big-endian host: the run-time built for s390x plays the demo and Meteors
# under QEMU and must draw the host's frames byte for byte (the whole test
# suite on other processors runs by hand: scripts/cross.sh, README).
CROSS_STEPS="build frames" CROSS_TARGETS="mox examples" bash scripts/cross.sh s390x
frames=$(cut -d'|' -f4 build-cross/s390x/result.txt | tr -d ' ')
if [ "${frames%/*}" != "${frames#*/}" ] || [ "${frames#*/}" = 0 ]; then
  echo "s390x: frames identical $frames" >&2
  exit 1
fi

# The web build (scripts/web.sh: emscripten, zlib from Debian's source
# package) and the browser test: the demo and Meteors in headless Chromium
# must show the native build's frames, and the page's controls must work.
bash scripts/web.sh
bash scripts/web_test.sh
