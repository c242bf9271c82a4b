#!/bin/bash
# Builds the run-time and runs the demo game (examples/demo.mxs): in a window
# when a display is present, else headless for a fixed number of frames with
# some of them captured as pictures.
set -e
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target mox examples
cd examples  # the demo's graphics and font are here
set +e
if [ -n "$DISPLAY" ]; then
  echo "The demo opens a window: Esc quits."
  ../build/mox ../build/examples/demo.img "$@"
  echo "(the game ended with exit status $?)"
else
  out=${MOX_CAPTURE:-$PWD/../build/demo-frames}
  frames=${MOX_FRAMES:-240}
  mkdir -p "$out"
  echo "No display: running the demo headless for $frames frames."
  SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} MOX_NO_SPLASH=1 \
    MOX_FRAMES=$frames MOX_CAPTURE="$out" MOX_CAPTURE_FRAMES=${MOX_CAPTURE_FRAMES:-1,30,60,120,240} \
    ../build/mox ../build/examples/demo.img "$@" >/dev/null 2>&1
  echo "(the game ended with exit status $?)"
  echo "Captured frames (PCX pictures; build/moxpng turns them into PNG) are in $(cd "$out" && pwd):"
  ls "$out"
fi
