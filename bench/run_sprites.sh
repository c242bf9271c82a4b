#!/usr/bin/env bash
# The sprite benchmarks: W2, W3 and W4 through the rasterisers beside SDL 1.2
# and Allegro 4 (bench_sprites: 7 interleaved rounds, medians), then the same
# sprites as processes in whole frames (bench/frames/frames.mxs): 10,000
# processes at 320 x 200 (whole restore and dump, and the partial defaults)
# and W2, W3, W4 with 2000 processes as games (partial restore and dump)
# beside their whole-frame peers (bench_frames_peer: SDL 1.2 and Allegro 4
# drawing the same frames from sprite lists). The last frame of each game
# is captured once and its checksum compared with every peer's: a mismatch
# (W2, W4) fails the run; W3's peer samples rotated sprites otherwise, so
# its checksums are only printed.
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
  "$B/bench_sprites" 320 200 2000 100 || { echo "FAILED: bench_sprites" >&2; exit 1; }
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

# The peers of the games, per workload.
declare -A peers=([W2]="sdl-colorkey sdl-colorkey-rle allegro-draw_sprite allegro-draw_rle_sprite"
  [W3]="allegro-rotate_scaled_sprite" [W4]="allegro-draw_trans_sprite")
peer_cpu() {  # peer_cpu WORKLOAD VARIANT SPRITES FRAMES: "cpu_s checksum"
  local out
  out=$(cd "$B" && ./bench_frames_peer "$@") || { echo "FAILED: bench_frames_peer $*" >&2; exit 1; }
  sed -n 's/^cpu_s=\([^ ]*\) checksum=\([0-9a-f]*\)$/\1 \2/p' <<<"$out"
}

# name image sprites frames
runs=("10k-whole frames_w2_10k 10000 $frames"
  "10k-partial frames_w2_10k_partial 10000 $frames"
  "W2 frames_w2 2000 $frames"
  "W3 frames_w3 2000 $((frames / 3))"
  "W4 frames_w4 2000 $frames")

: >"$B/frames_peer_sums.txt"
for r in $(seq 0 "$reps"); do
  printf 'round %d of %d\r' "$r" "$reps" >&2
  for entry in "${runs[@]}"; do
    read -r name img n f <<<"$entry"
    base=$(game_cpu 1 "$img")
    c=$(game_cpu $((f + 1)) "$img")
    echo "$r $name $n $f $base $c" >>"$raw"
    for v in ${peers[$name]:-}; do
      read -r c sum <<<"$(peer_cpu "$name" "$v" "$n" "$f")" || true
      [ -n "${sum:-}" ] || exit 1
      echo "$r $name:$v $n $f 0 $c" >>"$raw"
      [ "$r" -gt 0 ] || echo "$name $v $sum" >>"$B/frames_peer_sums.txt"
    done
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
echo
echo "== Whole frames against their peers (W:peer rows above): CPU ns per sprite, medians of per-round ratios =="
awk '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  $1 > 0 { t[$2, $1] = ($6 - $5) * 1e9 / ($4 * $3); if ($1 > nr) nr = $1
           if (index($2, ":")) { split($2, p, ":"); if (!((p[1], p[2]) in seen)) { seen[p[1], p[2]] = 1; pv[p[1]] = pv[p[1]] " " p[2] } } }
  END {
    printf "%-4s %-30s %12s %12s %10s\n", "", "peer", "game ns", "peer ns", "game/peer"
    for (w in pv) {
      n = split(pv[w], vs, " ")
      for (i = 1; i <= n; i++) {
        k = 0
        for (r = 1; r <= nr; r++) { a[++k] = t[w, r]; b[k] = t[w ":" vs[i], r]; c[k] = t[w, r] / t[w ":" vs[i], r] }
        printf "%-4s %-30s %12.1f %12.1f %10.2f\n", w, vs[i], median(a, k), median(b, k), median(c, k)
      }
    }
  }' "$raw" | sort
echo
# The games last frames, captured, against the peers'.
bad=0
for entry in "${runs[@]}"; do
  read -r name img n f <<<"$entry"
  [ -n "${peers[$name]:-}" ] || continue
  cap=$B/frames_capture
  rm -rf "$cap" && mkdir -p "$cap"
  (cd "$B" && MOX_FRAMES=$((f + 1)) MOX_CAPTURE=$cap MOX_CAPTURE_FRAMES=$((f + 1)) "$build/mox" "$img.img" >/dev/null 2>&1) || true
  game_sum=$(cd "$B" && ./bench_frames_peer checksum "$cap/frame$(printf '%05d' $((f + 1))).pcx" | sed -n 's/^checksum=//p')
  while read -r w v sum; do
    [ "$w" = "$name" ] || continue
    if [ "$name" = W3 ]; then
      echo "$name picture against $v (sampled otherwise, not required equal): checksums $game_sum $sum"
    elif [ -n "$game_sum" ] && [ "$game_sum" = "$sum" ]; then
      echo "$name same picture as $v: checksums $game_sum $sum yes"
    else
      echo "$name same picture as $v: checksums ${game_sum:-none} $sum NO"
      bad=1
    fi
  done <"$B/frames_peer_sums.txt"
done
echo "raw figures (round name sprites frames base_cpu_s cpu_s): $raw"
[ "$bad" -eq 0 ] || { echo "FAILED: a game and its peer drew different last frames"; exit 1; }
