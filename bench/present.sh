#!/bin/bash
# W5 present and the transparency-table rebuild, with SDL's dummy driver and
# under Xvfb (24-bit screen). Usage: bench/present.sh [build-dir] [frames]
# NO_X11=1 leaves out the Xvfb run.
set -e
BUILD=${1:-build}
FRAMES=${2:-300}
cmake --build "$BUILD" --target bench_present >/dev/null
SDL_VIDEODRIVER=dummy "$BUILD/bench/bench_present" "$FRAMES"
[ -z "${NO_X11:-}" ] || exit 0

tmp=$(mktemp -d)
mkfifo "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/displayfd" 2>/dev/null &
XPID=$!
exec 4<"$tmp/displayfd"
read -r N <&4
trap 'kill $XPID; exec 4<&-; rm -rf "$tmp"' EXIT
DISPLAY=:$N SDL_VIDEODRIVER=x11 "$BUILD/bench/bench_present" "$FRAMES"
