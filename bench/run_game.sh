#!/usr/bin/env bash
# A whole game, for the trend: the example game Meteors played by its input
# script (examples/meteors/play.txt, seed 1), headless and unpaced, as CPU
# time per frame; then the system calls of the same run counted by strace.
#
# Usage: bench/run_game.sh [BUILD_DIR]      (default: build)
#   REPS=7      interleaved repetitions after the first, untimed, round
#
# The game is timed as a whole process (cputime) with MOX_FRAMES = 1 + F,
# minus, in the same repetition, the same run with MOX_FRAMES = 1 (start-up,
# loading, the first frame, shutdown): F whole frames of the game's
# processes, composition, presentation to the dummy driver and sound mixing
# into the dummy device. The script quits at frame 400: F = 398.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
reps=${REPS:-7}
frames=398

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" -j2 --target mox cputime examples >/dev/null

game=$build/examples/meteors
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOX_NO_SPLASH=1 MOX_UNPACED=1 MOX_QUIET=1 MOX_SEED=1
export MOX_INPUT=$root/examples/meteors/play.txt

cpu_of() {  # cpu_of FRAMES: the CPU seconds of a run of the game ending after FRAMES frames
  local out
  out=$(cd "$game" && MOX_FRAMES=$1 "$build/bench/cputime" "$build/mox" meteors.img 2>&1 | grep cpu_s= | tail -n 1) || true
  sed -n 's/.*cpu_s=\([^ ]*\).*/\1/p' <<<"$out"
}

echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores; $(uname -sr)"
echo "date:    $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
us=()
for r in $(seq 0 "$reps"); do
  printf 'round %d of %d\r' "$r" "$reps" >&2
  base=$(cpu_of 1)
  c=$(cpu_of $((frames + 1)))
  [ -n "$base" ] && [ -n "$c" ] || { echo "FAILED: Meteors did not run" >&2; exit 1; }
  [ "$r" -eq 0 ] || us+=("$(awk -v c="$c" -v b="$base" -v f=$frames 'BEGIN { printf "%.2f", (c - b) * 1e6 / f }')")
done
printf '%*s\r' 20 '' >&2
printf '%s\n' "${us[@]}" | sort -g | awk -v n="${#us[@]}" '
  { a[NR] = $1 }
  END { m = n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        printf "meteors cpu_us_per_frame %.2f (%.2f-%.2f) over %d rounds\n", m, a[1], a[n], n }'

# System calls: the whole run minus the one-frame run, per frame.
if command -v strace >/dev/null; then
  calls_of() {  # the "total" line's calls column of strace -c
    (cd "$game" && MOX_FRAMES=$1 strace -f -c -o "$build/bench/strace_$1.txt" "$build/mox" meteors.img >/dev/null 2>&1) || true
    awk '$NF == "total" { print $4 }' "$build/bench/strace_$1.txt" 2>/dev/null
  }
  one=$(calls_of 1)
  all=$(calls_of $((frames + 1)))
  if [ -n "$one" ] && [ -n "$all" ]; then
    echo "meteors system_calls $all for $((frames + 1)) frames, $one for 1 frame:" \
      "$(awk -v a="$all" -v b="$one" -v f=$frames 'BEGIN { printf "%.2f", (a - b) / f }') a frame"
  else
    echo "meteors system_calls: strace may not trace here"
  fi
else
  echo "meteors system_calls: no strace"
fi
