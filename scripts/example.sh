#!/bin/bash
# Builds the run-time and runs the example game Meteors (examples/meteors):
# in a window when a display is present, else headless, played by its input
# script (examples/meteors/play.txt) with some frames captured as pictures.
# `scripts/example.sh demo` runs the sprites demo (examples/demo.mxs) instead.
set -e
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target mox examples
game=meteors
if [ "$1" = demo ]; then
  game=demo
  shift
  cd examples  # the demo's graphics and font are here
  image=../build/examples/demo.img
else
  cd build/examples/meteors  # the game, its graphics and its sounds
  image=meteors.img
fi
set +e
if [ -n "$DISPLAY" ]; then
  if [ $game = demo ]; then echo "The demo opens a window: Esc quits."
  else echo "Meteors opens a window: Left and Right move, Space fires, Esc quits."; fi
  "$root/build/mox" $image "$@"
  echo "(the game ended with exit status $?)"
  exit 0
fi
out=${MOX_CAPTURE:-$root/build/$game-frames}
mkdir -p "$out"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} MOX_NO_SPLASH=1
if [ $game = demo ]; then
  frames=${MOX_FRAMES:-240}
  echo "No display: running the demo headless for $frames frames."
  MOX_FRAMES=$frames MOX_CAPTURE="$out" MOX_CAPTURE_FRAMES=${MOX_CAPTURE_FRAMES:-1,30,60,120,240} \
    "$root/build/mox" $image "$@" >/dev/null 2>&1
  echo "(the game ended with exit status $?)"
else
  # A scratch copy, so the scripted game's high score stays out of yours.
  play=$(mktemp -d)
  trap 'rm -rf "$play"' EXIT
  cp meteors.img meteors.srcmap meteors.fpg ./*.wav tune.mod "$play"
  cd "$play"
  echo "No display: Meteors plays itself headless (examples/meteors/play.txt, MOX_SEED=1)."
  MOX_SEED=1 MOX_INPUT="$root/examples/meteors/play.txt" MOX_FRAMES=2000 MOX_CAPTURE="$out" \
    MOX_CAPTURE_FRAMES=${MOX_CAPTURE_FRAMES:-3,60,150,300} "$root/build/mox" $image "$@" >/dev/null 2>&1
  echo "(the game ended with exit status $?; score $(od -An -tu4 meteors.hi 2>/dev/null | tr -d ' '))"
fi
echo "Captured frames (PCX pictures; build/moxpng turns them into PNG) are in $(cd "$out" && pwd):"
ls "$out"
