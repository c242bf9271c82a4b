#!/usr/bin/env bash
# Frame pacing: the processor time a paced game costs while it waits for its
# next frame, and its frame timing, beside the run-time's earlier wait
# (mox_spin_pacing, which spins through the last hundredth of every frame).
# Workload: the demo game at its 24 frames per second for 72 frames (3 s),
# SDL's dummy drivers, and an idle game (one process doing nothing but its
# frame statement) the same way.
#
# Usage: bench/pacing.sh [BUILD_DIR]      (default: build)
#   REPS=5   interleaved repetitions
set -euo pipefail
cd "$(dirname "$0")/.."
B=$(cd "${1:-build}" && pwd)
REPS=${REPS:-5}
FRAMES=72
cmake --build "$B" -j2 --target mox mox_spin_pacing cputime moxasm examples >/dev/null
idle=$(mktemp -d)
trap 'rm -rf "$idle"' EXIT
printf 'process main\nloop:\n frame\n jump loop\n' >"$idle/idle.mxs"
"$B/moxasm" "$idle/idle.mxs" -o "$idle/idle.img" >/dev/null
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOX_NO_SPLASH=1 MOX_QUIET=1 MOX_FRAMES=$FRAMES

field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2" | tail -n 1; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

raw=$(mktemp)
for rep in $(seq "$REPS"); do
  for program in mox mox_spin_pacing; do
    for game in demo idle; do
      if [ $game = demo ]; then img=$B/examples/demo.img; dir=examples; else img=$idle/idle.img; dir=$idle; fi
      exe=$B/$program; [ -x "$exe" ] || exe=$B/bench/$program
      out=$(cd "$dir" && "$B/bench/cputime" "$exe" "$img" 2>&1 | grep cpu_s= | tail -n 1 || true)
      echo "$program $game $(field cpu_s "$out") $(field wall_s "$out")" >>"$raw"
    done
  done
done
printf '%-6s %-16s %12s %14s %12s\n' game program "cpu s (med)" "wall s (med)" "cpu % core"
for game in demo idle; do
  for program in mox mox_spin_pacing; do
    cpu=$(awk -v p=$program -v g=$game '$1 == p && $2 == g { print $3 }' "$raw" | median)
    wall=$(awk -v p=$program -v g=$game '$1 == p && $2 == g { print $4 }' "$raw" | median)
    printf '%-6s %-16s %12.3f %14.3f %11.1f%%\n' $game $program "$cpu" "$wall" "$(awk -v c="$cpu" -v w="$wall" 'BEGIN { print 100 * c / w }')"
    eval "cpu_${program}_$game=$cpu"
  done
  awk -v a="$(eval echo \$cpu_mox_$game)" -v b="$(eval echo \$cpu_mox_spin_pacing_$game)" -v g=$game \
    'BEGIN { printf "%s: cpu ratio mox / earlier wait = %.2fx\n", g, a / b }'
done
rm -f "$raw"
