#!/bin/bash
# Runs malformed files through the real program, as a hostile user would:
# every truncation of each seed file of tests/fuzz/corpus (every STEP-th
# length; STEP=1 by default) and MUTATIONS mutated copies (default 1000 in
# all), each as a game image or as the file a small game loads and draws
# (FPG, MAP, PCX, FNT, palette, save file). Expected of every run: a normal
# end, or an error with the status the language gives (26) and at most one
# error line; no signal; no hang (frames are limited by MOX_FRAMES).
# Ends with a one-line summary and exits 1 when any run was not as expected.
# MALFORMED_SECONDS=N stops starting runs after N seconds (the summary says
# so): on a busy machine a whole run takes hours.
# Usage: scripts/malformed.sh BUILD_DIR   (a build with mox and moxasm)
set -u
cd "$(dirname "$0")/.."
OUT=$PWD
B=$(cd "${1:?usage: malformed.sh BUILD_DIR}" && pwd)
STEP=${STEP:-1}
MUTATIONS=${MUTATIONS:-1000}
TIME_LIMIT=${MALFORMED_SECONDS:-0}
stopped=""
# False (and the run noted as stopped) once the time limit is reached.
time_left() {
  [ "$TIME_LIMIT" = 0 ] || [ $SECONDS -lt "$TIME_LIMIT" ] || { stopped=", stopped after ${TIME_LIMIT}s"; return 1; }
}
C=$PWD/tests/fuzz/corpus
W=$(mktemp -d)
trap 'rm -rf $W' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOX_NO_SPLASH=1 MOX_UNPACED=1 MOX_FRAMES=4 MOX_QUIET=1
export ASAN_OPTIONS=detect_leaks=0

# The game that loads and shows each kind of file (named f.EXT).
loader() {  # kind -> game source
  case $1 in
    fpg) printf 'process main\n  push_const "f.fpg"\n  call_builtin load_fpg\n  call_process show\n  drop\n' ;;
    map|pcx) printf 'process main\n  push_const "f.%s"\n  call_builtin load_map\n  call_process show\n  drop\n' $1 ;;
    fnt) printf 'process main\n  push_const "f.fnt"\n  call_builtin load_fnt\n  push_const4 160, 100, 4, "Hello"\n  call_builtin_drop write\n' ;;
    palette) printf 'process main\n  push_const "f.pal"\n  call_builtin_drop load_pal\n' ;;
    load) printf '.global data[64] = 0\nprocess main\n  push_const "f.sav"\n  push_const data\n  call_builtin_drop load\n' ;;
  esac
  printf 'main_loop:\n  frame\n  jump main_loop\n'
  case $1 in
    fpg|map|pcx) printf 'process show\n  param_count 1\n  push_local_addr graph\n  push_local 0\n  assign_drop\n' ;;
  esac
  case $1 in
    fpg) printf '  push_local_addr file\n  push_local 0\n  assign_drop\n  push_local_addr graph\n  push_const 1\n  assign_drop\n' ;;
  esac
  case $1 in
    fpg|map|pcx) printf '  push_local_addr x\n  push_const 160\n  assign_drop\n  push_local_addr y\n  push_const 100\n  assign_drop\nshow_loop:\n  frame\n  jump show_loop\n' ;;
  esac
}
declare -A EXT=([fpg]=fpg [map]=map [pcx]=pcx [fnt]=fnt [palette]=pal [load]=sav)
for k in "${!EXT[@]}"; do
  loader $k > $W/$k.mxs
  $B/moxasm $W/$k.mxs -o $W/$k.img >/dev/null || { echo "cannot assemble the $k loader"; exit 1; }
done

runs=0 normal=0 errors=0 signals=0 hangs=0 other=0
run_one() {  # kind (the input is $W/input)
  local kind=$1 file=$W/input dir=$W/run
  rm -rf $dir && mkdir -p $dir
  if [ $kind = image ]; then
    cp $file $dir/game.img
  else
    cp $W/$kind.img $dir/game.img && cp $file $dir/f.${EXT[$kind]}
  fi
  (cd $dir && timeout -s KILL 20 $B/mox game.img > out.txt 2>&1)
  local st=$?
  runs=$((runs + 1))
  if [ $st = 137 ]; then hangs=$((hangs + 1)); keep $kind hang
  elif [ $st -gt 128 ]; then signals=$((signals + 1)); keep $kind signal-$((st - 128))
  elif [ $st = 26 ] && [ $(grep -c '^Error' $dir/out.txt) -le 1 ]; then
    if grep -q '^Error' $dir/out.txt; then errors=$((errors + 1)); else normal=$((normal + 1)); fi
  elif [ $st = 0 ]; then normal=$((normal + 1))
  else other=$((other + 1)); keep $kind status-$st; fi
}
# Keeps a failing input as malformed-KIND-WHAT-N in the working directory.
keep() {
  cp $W/input $OUT/malformed-$1-$2-$runs
  echo "$2: $1 input kept as malformed-$1-$2-$runs"
}

kinds="image fpg map pcx fnt palette load"
seeds=()
for k in $kinds; do for f in $C/$k/*; do seeds+=("$k:$f"); done; done
for s in "${seeds[@]}"; do
  k=${s%%:*} f=${s#*:} n=$(stat -c %s "$f")
  for ((len = 0; len < n; len += STEP)); do
    time_left || break 2
    head -c $len "$f" > $W/input && run_one $k
  done
done
# Mutations: 1 to 8 random bytes changed, inserted or removed in a random seed.
RANDOM=${SEED:-1}
for ((i = 0; i < MUTATIONS; i++)); do
  time_left || break
  s=${seeds[$((RANDOM % ${#seeds[@]}))]}
  k=${s%%:*} f=${s#*:}
  python3 - "$f" $W/input $RANDOM <<'PY'
import random, sys
data = bytearray(open(sys.argv[1], 'rb').read())
r = random.Random(int(sys.argv[3]))
for _ in range(r.randint(1, 8)):
    at = r.randrange(len(data) + 1)
    op = r.randrange(3)
    if op == 0 and at < len(data): data[at] = r.randrange(256)
    elif op == 1: data[at:at] = bytes([r.randrange(256)])
    elif at < len(data): del data[at]
open(sys.argv[2], 'wb').write(data)
PY
  run_one $k
done
echo "malformed: $runs runs, $normal normal ends, $errors error ends, $signals signals, $hangs hangs, $other other$stopped"
[ $((signals + hangs + other)) = 0 ]
