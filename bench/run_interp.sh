#!/usr/bin/env bash
# The interpreter benchmarks: W1 (arithmetic loop, variants a and b; the
# run-time also with the game written in the assembler's structured forms,
# W1a-forms and W1b-forms) and W6 (cooperative scheduling) on the run-time
# beside Lua 5.4, LuaJIT (its interpreter, luajit -joff, and for reference
# its compiler), plain C and a reference word VM; then the cost of the
# memory-safety checks and of the checked memory scheme against the guard
# pages, in instructions (callgrind).
#
# Usage: bench/run_interp.sh [BUILD_DIR]      (default: build)
#   REPS=7        interleaved repetitions after the first, untimed, round
#   NO_CALLGRIND=1  skip the callgrind comparison
#
# Time is CPU time. Lua, C and the VM time their own loop; a game is timed as
# a whole process (cputime) minus, in the same repetition, a copy of it that
# does everything but the work (W1: N = 0; W6: FRAMES = 0, i.e. start-up,
# creating the 10,000 processes, the checksum and shutdown).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
reps=${REPS:-7}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" -j2 --target bench_interp >/dev/null

B=$build/bench
MOX=$build/mox
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOX_NO_SPLASH=1 MOX_UNPACED=1

# Sizes. The games fix theirs in their sources (w1*.mxs: N; w6.mxs: PROCS, FRAMES).
N_MOX=50000000
N_LUA_LOCAL=50000000
N_LUA_GLOBAL=10000000
N_LUAJIT=16000000          # below 2^24: w1_luajit.lua's sums stay exact
N_C=1000000000
N_VM=50000000
PROCS=10000
FRAMES_MOX=2000
FRAMES_LUA=200
FRAMES_VM=2000

raw=$B/interp_raw.txt
: >"$raw"

field() {  # field NAME "text": the value of NAME=value in text (last one)
  sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2" | tail -n 1
}

declare -A expected
for v in a b; do
  for n in $N_LUA_LOCAL $N_LUA_GLOBAL $N_LUAJIT $N_C $N_VM; do
    [ -n "${expected[$v$n]:-}" ] || expected[$v$n]=$(field checksum "$("$B/w1_arith" $v $n)")
  done
done

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# record REP WORKLOAD VARIANT NS
record() { echo "$1 $2 $3 $4" >>"$raw"; }

# A game's CPU seconds, as a whole process; stops on a wrong checksum.
game_cpu() {  # game_cpu ENV-ASSIGNMENT PROGRAM IMAGE
  local out
  out=$(env $1 "$B/cputime" "$2" "$B/$3.img") || fail "$2 $3 ($1): $out"
  field cpu_s "$out"
}

# ns = (cpu - base) * 1e9 / count
ns_of() { awk -v c="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.4f", (c - b) * 1e9 / n }'; }

own_cpu() {  # own_cpu EXPECTED COMMAND...: the program's own cpu_s, checksum checked
  local want=$1 out
  shift
  out=$("$@") || fail "$*"
  [ "$(field checksum "$out")" = "$want" ] || fail "$*: checksum $(field checksum "$out"), want $want"
  field cpu_s "$out"
}

games=("mox:MOX_SWITCH=0:$MOX" "mox-switch:MOX_SWITCH=1:$MOX" "mox-unchecked:MOX_SWITCH=0:$B/mox_unchecked")

one_round() {
  local r=$1 entry name envs prog base c v
  for v in a b; do
    for entry in "${games[@]}"; do
      IFS=: read -r name envs prog <<<"$entry"
      base=$(game_cpu "$envs" "$prog" w1a_0)
      c=$(game_cpu "$envs" "$prog" w1$v)
      record "$r" "W1$v" "$name" "$(ns_of "$c" "$base" $N_MOX)"
    done
    c=$(game_cpu MOX_SWITCH=0 "$MOX" w1${v}_forms)
    record "$r" "W1$v" mox-forms "$(ns_of "$c" "$base" $N_MOX)"
    c=$(own_cpu "${expected[$v$N_LUA_LOCAL]}" lua5.4 "$root/bench/w1/w1.lua" local $v $N_LUA_LOCAL)
    record "$r" "W1$v" lua-local "$(ns_of "$c" 0 $N_LUA_LOCAL)"
    c=$(own_cpu "${expected[$v$N_LUA_GLOBAL]}" lua5.4 "$root/bench/w1/w1.lua" global $v $N_LUA_GLOBAL)
    record "$r" "W1$v" lua-global "$(ns_of "$c" 0 $N_LUA_GLOBAL)"
    c=$(own_cpu "${expected[$v$N_LUAJIT]}" luajit -joff "$root/bench/w1/w1_luajit.lua" $v $N_LUAJIT)
    record "$r" "W1$v" luajit-interpreter "$(ns_of "$c" 0 $N_LUAJIT)"
    c=$(own_cpu "${expected[$v$N_LUAJIT]}" luajit "$root/bench/w1/w1_luajit.lua" $v $N_LUAJIT)
    record "$r" "W1$v" luajit-compiler "$(ns_of "$c" 0 $N_LUAJIT)"
    c=$(own_cpu "${expected[$v$N_C]}" "$B/w1_arith" $v $N_C)
    record "$r" "W1$v" c-gcc-O2 "$(ns_of "$c" 0 $N_C)"
    for d in goto switch; do
      c=$(own_cpu "${expected[$v$N_VM]}" "$B/vm_bench" w1$v $d $N_VM)
      record "$r" "W1$v" vm-$d "$(ns_of "$c" 0 $N_VM)"
    done
  done

  local switches=$((PROCS * FRAMES_MOX))
  for entry in "${games[@]}"; do
    IFS=: read -r name envs prog <<<"$entry"
    base=$(game_cpu "$envs" "$prog" w6_0)
    c=$(game_cpu "$envs" "$prog" w6)
    record "$r" W6 "$name" "$(ns_of "$c" "$base" $switches)"
  done
  local want=$((PROCS * (FRAMES_LUA + 1)))
  for m in resume wrap call; do
    local label=lua-coroutine.$m
    [ $m = call ] && label=lua-plain-call
    c=$(own_cpu $want lua5.4 "$root/bench/w6/w6.lua" $m $PROCS $FRAMES_LUA)
    record "$r" W6 "$label" "$(ns_of "$c" 0 $((PROCS * FRAMES_LUA)))"
  done
  want=$((PROCS * (FRAMES_VM + 1)))
  for d in goto switch; do
    c=$(own_cpu $want "$B/vm_bench" w6 $d $PROCS $FRAMES_VM)
    record "$r" W6 vm-proc-$d "$(ns_of "$c" 0 $((PROCS * FRAMES_VM)))"
  done
}

echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores; $(uname -sr)"
echo "date:    $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "peers:   $(lua5.4 -v 2>&1 | cut -d' ' -f1-2); $(luajit -v 2>&1 | cut -d' ' -f1-2); $(gcc --version | head -n 1)"
echo
for r in $(seq 0 "$reps"); do
  printf 'round %d of %d\r' "$r" "$reps" >&2
  one_round "$r"
done
printf '%*s\r' 20 '' >&2

# The table: per variant the median over rounds 1..REPS and (min-max); per
# reference the median of the per-round ratios variant / reference.
table() {  # table WORKLOAD UNIT REF...
  local wl=$1 unit=$2
  shift 2
  awk -v wl="$wl" -v unit="$unit" -v refs="$*" '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    $2 == wl && $1 > 0 {
      if (!($3 in seen)) { seen[$3] = 1; order[++nv] = $3 }
      t[$3, $1] = $4; if ($1 > nr) nr = $1
    }
    END {
      nref = split(refs, ref, " ")
      printf "%-22s %24s", wl, unit " median (min-max)"
      for (k = 1; k <= nref; k++) printf "  %22s", "x " ref[k]
      printf "\n"
      for (i = 1; i <= nv; i++) {
        v = order[i]; n = 0; lo = 1e300; hi = -1e300
        for (r = 1; r <= nr; r++) { x = t[v, r]; a[++n] = x; if (x < lo) lo = x; if (x > hi) hi = x }
        printf "%-22s %24s", v, sprintf("%.2f (%.2f-%.2f)", median(a, n), lo, hi)
        for (k = 1; k <= nref; k++) {
          n = 0
          for (r = 1; r <= nr; r++) if (t[ref[k], r] > 0) a[++n] = t[v, r] / t[ref[k], r]
          printf "  %22.2f", n ? median(a, n) : 0
        }
        printf "\n"
      }
    }' "$raw"
  echo
}

echo "W1: ns per iteration (mox: N = $N_MOX; lua-local $N_LUA_LOCAL, lua-global $N_LUA_GLOBAL, luajit $N_LUAJIT,"
echo "c $N_C, vm $N_VM; mox-forms: the game written with while/if, locals and a parameter header)"
table W1a ns/iter c-gcc-O2 lua-local lua-global luajit-interpreter
table W1b ns/iter c-gcc-O2 lua-local lua-global luajit-interpreter
echo "W6: ns per process switch ($PROCS processes; mox: $FRAMES_MOX frames, lua: $FRAMES_LUA, vm: $FRAMES_VM)"
table W6 ns/switch vm-proc-goto lua-coroutine.resume lua-coroutine.wrap
echo "raw figures: $raw"

[ -n "${NO_CALLGRIND:-}" ] && exit 0
echo
echo "Memory-safety checks: callgrind instruction counts, goto dispatch, N = 1000000"
echo "(per iteration = (Ir of the run - Ir of the N = 0 run) / N)"
ir() {  # ir PROGRAM IMAGE: instructions of the whole process
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" "$B/$2.img" 2>&1 >/dev/null |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
declare -A base_ir
for p in mox mox_unchecked; do
  prog=$MOX
  [ $p = mox_unchecked ] && prog=$B/mox_unchecked
  base_ir[$p]=$(ir "$prog" w1a_0)
done
printf '%-6s %16s %16s %12s %12s %10s\n' "" "Ir checked" "Ir unchecked" "per it chk" "per it unchk" "ratio"
for v in a b; do
  chk=$(ir "$MOX" w1${v}_1m)
  unchk=$(ir "$B/mox_unchecked" w1${v}_1m)
  awk -v v="W1$v" -v c="$chk" -v u="$unchk" -v bc="${base_ir[mox]}" -v bu="${base_ir[mox_unchecked]}" 'BEGIN {
    pc = (c - bc) / 1e6; pu = (u - bu) / 1e6
    printf "%-6s %16d %16d %12.2f %12.2f %10.3f\n", v, c, u, pc, pu, pc / pu }'
done
echo
echo "Memory schemes: callgrind instruction counts, goto dispatch, N = 1000000"
echo "(the checked scheme, MOX_CHECKED_MEMORY=1, against the guard pages; per iteration as above)"
chk_base=$(MOX_CHECKED_MEMORY=1 ir "$MOX" w1a_0)
printf '%-11s %16s %16s %12s %12s %10s\n' "" "Ir checked" "Ir guard" "per it chk" "per it guard" "ratio"
for v in a b; do
  chk=$(MOX_CHECKED_MEMORY=1 ir "$MOX" w1${v}_1m)
  guard=$(ir "$MOX" w1${v}_1m)
  awk -v v="W1$v-scheme" -v c="$chk" -v g="$guard" -v bc="$chk_base" -v bg="${base_ir[mox]}" 'BEGIN {
    pc = (c - bc) / 1e6; pg = (g - bg) / 1e6
    printf "%-11s %16d %16d %12.2f %12.2f %10.3f\n", v, c, g, pc, pg, pc / pg }'
done
