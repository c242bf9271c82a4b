#!/usr/bin/env bash
# A whole game, for the trend: the example game Meteors played by its input
# script (examples/meteors/play.txt without its closing Esc, seed 1: a game
# played, then the game going on by itself), headless and unpaced, as CPU
# time per frame; then the system calls of the same run counted by strace.
#
# Usage: bench/run_game.sh [BUILD_DIR]      (default: build)
#   REPS=7      interleaved repetitions after the first, untimed, round
#   BEFORE=PROGRAM  another build of the run-time (an earlier commit's) timed
#               in the same rounds, with its ratio: the effect of a change
#
# The game is timed as a whole process (cputime) with MOX_FRAMES = 1 + F,
# minus, in the same repetition, the same run with MOX_FRAMES = 1 (start-up,
# loading, the first frame, shutdown): F whole frames of the game's
# processes, composition, presentation to the dummy driver and sound mixing
# into the dummy device, F = 3000.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
reps=${REPS:-7}
frames=3000

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" -j2 --target mox cputime examples >/dev/null

game=$build/examples/meteors
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOX_NO_SPLASH=1 MOX_UNPACED=1 MOX_QUIET=1 MOX_SEED=1
grep -v ' press esc' "$root/examples/meteors/play.txt" >"$build/bench/meteors_play.txt"
export MOX_INPUT=$build/bench/meteors_play.txt

cpu_of() {  # cpu_of FRAMES [PROGRAM]: the CPU seconds of a run of the game ending after FRAMES frames
  local out
  out=$(cd "$game" && MOX_FRAMES=$1 "$build/bench/cputime" "${2:-$build/mox}" meteors.img 2>&1 | grep cpu_s= | tail -n 1) ||
    true
  sed -n 's/.*cpu_s=\([^ ]*\).*/\1/p' <<<"$out"
}

echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores; $(uname -sr)"
echo "date:    $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
per_frame() {  # per_frame [PROGRAM]: CPU microseconds a frame
  local base c
  base=$(cpu_of 1 "$@")
  c=$(cpu_of $((frames + 1)) "$@")
  [ -n "$base" ] && [ -n "$c" ] || { echo "FAILED: Meteors did not run" >&2; exit 1; }
  awk -v c="$c" -v b="$base" -v f=$frames 'BEGIN { printf "%.2f", (c - b) * 1e6 / f }'
}
us=() before=() ratio=()
for r in $(seq 0 "$reps"); do
  printf 'round %d of %d\r' "$r" "$reps" >&2
  u=$(per_frame)
  [ -z "${BEFORE:-}" ] || b=$(per_frame "$BEFORE")
  [ "$r" -gt 0 ] || continue
  us+=("$u")
  [ -z "${BEFORE:-}" ] || { before+=("$b"); ratio+=("$(awk -v u="$u" -v b="$b" 'BEGIN { printf "%.3f", u / b }')"); }
done
printf '%*s\r' 20 '' >&2
stat() {  # stat NAME VALUES...: median (min-max)
  local name=$1
  shift
  printf '%s\n' "$@" | sort -g | awk -v name="$name" '{ a[NR] = $1 }
    END { n = NR; m = n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
          printf "meteors %s %.2f (%.2f-%.2f) over %d rounds\n", name, m, a[1], a[n], n }'
}
stat cpu_us_per_frame "${us[@]}"
if [ -n "${BEFORE:-}" ]; then
  echo "before: $BEFORE"
  stat before_cpu_us_per_frame "${before[@]}"
  stat ratio_to_before "${ratio[@]}"
fi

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
