#!/usr/bin/env bash
# The sprite benchmarks: W2, W3 and W4 through the rasterisers beside SDL 1.2
# and Allegro 4 (bench_sprites: 7 interleaved rounds, medians), then the same
# sprites as processes in whole frames (bench/frames/frames.mxs): 10,000
# processes at 320 x 200 (whole restore and dump, and the partial defaults)
# and W2, W3, W4 with 2000 processes.
#
# Usage: bench/run_sprites.sh [BUILD_DIR]      (default: build)
#   REPS=7        interleaved repetitions of the whole-frame runs
#   FRAMES=300    frames of a whole-frame run (W3: FRAMES / 3)
#   NO_RASTER=1   skip bench_sprites
#
# A game is timed as a whole process (cputime, CPU time) run unpaced and
# headless with MOX_FRAMES = 1 + F, minus, in the same repetition, the same
# game with MOX_FRAMES = 1 (start-up, loading, creating the processes and
# their first frame, shutdown): the difference is F whole frames, each being
# the processes' turns, the composition (background restore, depth order,
# every sprite) and the dump.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
reps=${REPS:-7}
frames=${FRAMES:-300}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
targets=(bench_frames)
[ -n "${NO_RASTER:-}" ] || targets+=(bench_sprites)
cmake --build "$build" -j2 --target "${targets[@]}" >/dev/null

B=$build/bench
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOX_NO_SPLASH=1 MOX_UNPACED=1

echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores; $(uname -sr)"
echo "date:    $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
if [ -z "${NO_RASTER:-}" ]; then
  echo "== Rasterisers (bench_sprites 320 200 2000 100) =="
  "$B/bench_sprites" 320 200 2000 100
  echo
fi

raw=$B/frames_raw.txt
: >"$raw"

# The game's CPU seconds for MOX_FRAMES = $1 (run in the bench directory,
# where the graphics and the position tables are).
game_cpu() {  # game_cpu FRAMES IMAGE
  local out
  out=$(cd "$B" && MOX_FRAMES=$1 ./cputime "$build/mox" "$2.img" 2>&1) || true
  out=$(sed -n 's/.*cpu_s=\([^ ]*\).*status=26.*/\1/p' <<<"$out")
  [ -n "$out" ] || { echo "FAILED: $2 with MOX_FRAMES=$1" >&2; exit 1; }
  echo "$out"
}

# name image sprites frames
runs=("10k-whole frames_w2_10k 10000 $frames"
  "10k-partial frames_w2_10k_partial 10000 $frames"
  "W2 frames_w2 2000 $frames"
  "W3 frames_w3 2000 $((frames / 3))"
  "W4 frames_w4 2000 $frames")

for r in $(seq 0 "$reps"); do
  printf 'round %d of %d\r' "$r" "$reps" >&2
  for entry in "${runs[@]}"; do
    read -r name img n f <<<"$entry"
    base=$(game_cpu 1 "$img")
    c=$(game_cpu $((f + 1)) "$img")
    echo "$r $name $n $f $base $c" >>"$raw"
  done
done
printf '%*s\r' 20 '' >&2

echo "== Whole frames: processes with sprites, 320 x 200, composition and dump included =="
echo "(median over $reps rounds and (min-max); round 0 is a warm-up; fps = frames per CPU second on one core)"
awk '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  $1 > 0 {
    if (!($2 in seen)) { seen[$2] = 1; order[++nv] = $2 }
    k = ++cnt[$2]; ms[$2, k] = ($6 - $5) * 1000 / $4; nspr[$2] = $3
  }
  END {
    printf "%-12s %8s %22s %10s %14s %10s\n", "run", "sprites", "ms/frame (min-max)", "fps", "ns/sprite", "x 60 fps"
    for (i = 1; i <= nv; i++) {
      v = order[i]; n = cnt[v]; lo = 1e300; hi = -1e300
      for (k = 1; k <= n; k++) { a[k] = ms[v, k]; if (a[k] < lo) lo = a[k]; if (a[k] > hi) hi = a[k] }
      m = median(a, n)
      printf "%-12s %8d %22s %10.0f %14.1f %10.1f\n", v, nspr[v], sprintf("%.3f (%.3f-%.3f)", m, lo, hi), 1000 / m,
        m * 1e6 / nspr[v], 1000 / m / 60
    }
  }' "$raw"
echo "raw figures (round name sprites frames base_cpu_s cpu_s): $raw"
