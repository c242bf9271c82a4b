#!/bin/bash
# Builds the run-time and runs the example game.
set -e
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOX_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target mox examples
if [ -z "$DISPLAY" ]; then
  export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
fi
set +e
./build/mox build/examples/hello.img "$@"
echo "(the game ended with exit status $?)"
