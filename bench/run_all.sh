#!/usr/bin/env bash
# Every benchmark of bench/ in one go, then a summary table: one line per
# workload with the run-time's figure, the peer's, their ratio, the goal and
# whether it is met (Markdown, to stdout and to the file given with -o).
#
# Usage: bench/run_all.sh [-o FILE] [--skip LIST] [--quick] [--write-docs] [BUILD_DIR]   (default: build)
#   -o FILE      write the summary table to FILE as well
#   --skip LIST  comma-separated parts to leave out: interp, callgrind, sprites,
#                raster, frames, game, present, x11, pacing, primitives, planes,
#                resources, sound, pathfind, builtins
#   --quick      fewer repetitions and frames (3 rounds; for a first look)
#   --table-only make the table again from the outputs of the last run
#   --write-docs put the table, with the machine and the load, into README.md
#                and docs/performance.md (between their "run_all" marks)
#   --no-install do not install the peers' Debian packages first
#
# Installs what the benchmarks need first (scripts/install-deps.sh run bench).
# Runs unattended on a headless machine: SDL's dummy drivers everywhere, and
# the X11 part of the present benchmark under its own Xvfb (left out, with a
# note, when Xvfb is missing). Each benchmark's whole output is kept in
# BUILD_DIR/bench/run_all/<part>.txt; the table is made from those files.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out_file=""
skip=","
quick=""
table_only=""
write_docs=""
install=1
build=""
while [ $# -gt 0 ]; do
  case "$1" in
    -o) out_file=$(realpath -m "$2"); shift 2 ;;
    --skip) skip=",$2,"; shift 2 ;;
    --skip=*) skip=",${1#--skip=},"; shift ;;
    --quick) quick=1; shift ;;
    --table-only) table_only=1; shift ;;
    --write-docs) write_docs=1; shift ;;
    --no-install) install=""; shift ;;
    -h|--help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "run_all.sh: unknown option $1" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
build=$(realpath -m "${build:-$root/build}")
wanted() { [[ "$skip" != *",$1,"* ]]; }

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOX_NO_SPLASH=1 MOX_QUIET=1
unset DISPLAY
reps=7 frames=300 present_frames=300 pacing_reps=5
[ -z "$quick" ] || reps=3 frames=100 present_frames=100 pacing_reps=3

logs=$build/bench/run_all
B=$build/bench
failed=()
if [ -z "$table_only" ]; then
[ -z "$install" ] || "$root/scripts/install-deps.sh" run bench >&2
if [ ! -f "$build/CMakeCache.txt" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" >/dev/null
fi
# One build of everything the parts asked for need.
targets=()
wanted interp && targets+=(bench_interp)
wanted sprites && { wanted frames && targets+=(bench_frames); wanted raster && targets+=(bench_sprites); }
wanted game && targets+=(mox cputime examples)
wanted present && targets+=(bench_present)
wanted pacing && targets+=(mox mox_spin_pacing cputime moxasm examples)
for p in primitives planes resources sound pathfind builtins; do wanted $p && targets+=(bench_$p); done
[ "${#targets[@]}" -eq 0 ] || cmake --build "$build" -j2 --target "${targets[@]}" >/dev/null

mkdir -p "$logs"
stamp() { echo "$(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg)"; }
stamp >"$logs/started"

# run PART COMMAND...: the part's whole output to its log (and a progress line).
run() {
  local part=$1
  shift
  echo "== $part: $*" >&2
  local t0=$SECONDS
  if ! "$@" >"$logs/$part.txt" 2>"$logs/$part.err"; then
    echo "FAILED: $part (see $logs/$part.txt, $part.err)" >&2
    return 1
  fi
  echo "   $((SECONDS - t0)) s" >&2
}

if wanted interp; then
  no_callgrind=""
  wanted callgrind || no_callgrind=1
  REPS=$reps NO_CALLGRIND=$no_callgrind run interp "$root/bench/run_interp.sh" "$build" || failed+=(interp)
fi
if wanted sprites; then
  no_raster=""
  wanted raster || no_raster=1
  if wanted frames; then
    REPS=$reps FRAMES=$frames NO_RASTER=$no_raster run sprites "$root/bench/run_sprites.sh" "$build" || failed+=(sprites)
  elif [ -z "$no_raster" ]; then
    run sprites "$B/bench_sprites" 320 200 2000 100 || failed+=(sprites)
  fi
fi
if wanted game; then
  REPS=$reps run game "$root/bench/run_game.sh" "$build" || failed+=(game)
fi
if wanted present; then
  no_x11=""
  wanted x11 || no_x11=1
  command -v Xvfb >/dev/null || { no_x11=1; echo "   no Xvfb: the X11 present runs are left out" >&2; }
  NO_X11=$no_x11 run present "$root/bench/present.sh" "$build" "$present_frames" || failed+=(present)
fi
if wanted pacing; then
  REPS=$pacing_reps run pacing "$root/bench/pacing.sh" "$build" || failed+=(pacing)
fi
wanted primitives && { run primitives "$B/bench_primitives" || failed+=(primitives); }
wanted planes && { run planes "$B/bench_planes" "$frames" || failed+=(planes); }
wanted resources && { run resources "$B/bench_resources" || failed+=(resources); }
wanted sound && { run sound "$B/bench_sound" || failed+=(sound); }
wanted pathfind && { run pathfind "$B/bench_pathfind" || failed+=(pathfind); }
wanted builtins && { run builtins "$B/bench_builtins" || failed+=(builtins); }
stamp >"$logs/ended"
fi

# ---- the summary ----
table=$(mktemp)
log() { [ -s "$logs/$1.txt" ] && ! [[ " ${failed[*]} " == *" $1 "* ]] && wanted "$1"; }

# row WORKLOAD OURS PEER RATIO GOAL-TEXT VALUE OP LIMIT: met when VALUE OP LIMIT
# (OP is <= or >=). An empty VALUE means the figure was not found; an empty
# GOAL-TEXT a row for information (the trend, a second peer).
row() {
  local met
  if [ -z "$5" ]; then
    met="for information"
  elif [ -z "$6" ]; then
    met="no figure"
  elif awk -v v="$6" -v l="$8" -v op="$7" 'BEGIN { exit !(op == "<=" ? v + 0 <= l + 0 : v + 0 >= l + 0) }'; then
    met="met"
  else
    met="**not met**"
  fi
  echo "| $1 | $2 | $3 | $4 | $5 | $met |" >>"$table"
}
fmt() { [ -n "$2" ] && printf "$1" "$2" || true; }  # fmt FORMAT VALUE: nothing for a missing value

if log interp; then
  raw=$B/interp_raw.txt
  # interp_stat WORKLOAD VARIANT REF: "median-of-variant median-of-ref median-of-per-round-ratios" over rounds 1..
  interp_stat() {
    awk -v wl="$1" -v v="$2" -v ref="$3" '
      function median(a, n,   i, j, t) {
        for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
      }
      $2 == wl && $1 > 0 && $3 == v { x[$1] = $4 }
      $2 == wl && $1 > 0 && $3 == ref { y[$1] = $4 }
      END {
        for (r in x) if (r in y && y[r] > 0) { a[++n] = x[r]; b[n] = y[r]; c[n] = x[r] / y[r] }
        if (n) printf "%.2f %.2f %.2f\n", median(a, n), median(b, n), median(c, n)
      }' "$raw"
  }
  for w in W1a W1b; do
    read -r m l q <<<"$(interp_stat $w mox lua-local)" || true
    what="$w arithmetic loop"
    [ $w = W1b ] && what="W1b arithmetic loop with a branch"
    row "$what" "$(fmt '%s ns/iteration' "$m")" "$(fmt 'Lua 5.4, locals: %s ns' "$l")" "$(fmt '%sx' "$q")" \
      "at or below 1x" "$q" "<=" 1
    read -r m l q <<<"$(interp_stat $w mox-forms lua-local)" || true
    row "$w written with while/if, locals and a parameter header" "$(fmt '%s ns/iteration' "$m")" \
      "$(fmt 'Lua 5.4, locals: %s ns' "$l")" "$(fmt '%sx' "$q")" "at or below 0.75x" "$q" "<=" 0.75
    read -r m l q <<<"$(interp_stat $w mox luajit-interpreter)" || true
    row "$w against LuaJIT's interpreter" "$(fmt '%s ns/iteration' "$m")" \
      "$(fmt 'luajit -joff: %s ns' "$l")" "$(fmt '%sx' "$q")" "" "$q" "<=" 0
  done
  # W6's peer: the faster of Lua's two ways to switch in this run.
  peer=lua-coroutine.resume
  read -r _ l_resume _ <<<"$(interp_stat W6 mox lua-coroutine.resume)" || true
  read -r _ l_wrap _ <<<"$(interp_stat W6 mox lua-coroutine.wrap)" || true
  if [ -n "${l_wrap:-}" ] && awk -v a="$l_wrap" -v b="${l_resume:-1e300}" 'BEGIN { exit !(a < b) }'; then
    peer=lua-coroutine.wrap
  fi
  read -r m l q <<<"$(interp_stat W6 mox $peer)" || true
  row "W6 process switch, whole frame loop included" "$(fmt '%s ns/switch' "$m")" \
    "$(fmt "faster Lua switch (${peer#lua-}): %s ns" "$l")" "$(fmt '%sx' "$q")" "at most 0.2x" "$q" "<=" 0.2
  for w in W1a W1b; do
    read -r _ _ _ pc pu q < <(awk -v w=$w '$1 == w && NF == 6' "$logs/interp.txt") || true
    row "memory-safety checks on $w (callgrind)" "$(fmt '%s instructions/iteration' "${pc:-}")" \
      "$(fmt 'unchecked build: %s' "${pu:-}")" "$(fmt '%sx' "${q:-}")" "at most 1.05x" "${q:-}" "<=" 1.05
  done
  for w in W1a W1b; do
    read -r _ _ _ pc pg q < <(awk -v w=$w-scheme '$1 == w && NF == 6' "$logs/interp.txt") || true
    row "checked memory scheme on $w (callgrind)" "$(fmt '%s instructions/iteration' "${pc:-}")" \
      "$(fmt 'guard-page scheme: %s' "${pg:-}")" "$(fmt '%sx' "${q:-}")" "at most 1.15x" "${q:-}" "<=" 1.15
  done
fi

if log sprites; then
  s=$logs/sprites.txt
  # The rasterisers' lines: "W2 name  ns/sprite  (min-max)  x-reference  x-peer  checksum", the peer picked
  # in the run ("W2 peer: name (...)") and the picture checks ("W2 same picture as name: yes").
  sprite_line() { awk -v w="$1" -v pat="$2" '$1 == w && index($0, pat) && $(NF - 3) ~ /^\(/ { print; exit }' "$s"; }
  ns_of() { sprite_line "$1" "$2" | awk '{ print $(NF - 4) }'; }
  xref_of() { sprite_line "$1" "$2" | awk '{ print $(NF - 2) }'; }
  ratio_of() { sprite_line "$1" "mox put_sprite" | awk '{ print $(NF - 1) }'; }
  peer_of() { awk -v w="$1" '$1 == w && $2 == "peer:" { print $3; exit }' "$s"; }
  pictures() {  # "same pictures" when every check of the workload says yes
    awk -v w="$1" '$1 == w && $2 == "same" { n++; if ($NF != "yes") bad++ }
      END { print n ? (bad ? "**pictures differ**" : "same pictures") : "pictures not checked" }' "$s"
  }
  if grep -q '^W2 ' "$s"; then
    mox2=$(ns_of W2 "mox put_sprite")
    p2=$(peer_of W2)
    q=$(ratio_of W2)
    row "W2 colour-key sprites, 320x200, 2000 a frame" "$(fmt '%s ns/sprite' "$mox2")" \
      "$(fmt "fastest in the run of SDL and Allegro ($p2): %s ns, $(pictures W2)" "$(ns_of W2 "$p2")")" \
      "$(fmt '%sx' "$q")" "at most 0.5x" "$q" "<=" 0.5
    q=$(xref_of W2 "mox put_sprite")
    row "W2 against the row-copy limit" "$(fmt '%s ns/sprite' "$mox2")" \
      "$(fmt '32 row memcpys: %s ns' "$(ns_of W2 memcpy-rows)")" "$(fmt '%sx' "$q")" "within 2x" "$q" "<=" 2
    q=$(ratio_of W3)
    row "W3 rotated and scaled sprites" "$(fmt '%s ns/sprite' "$(ns_of W3 "mox put_sprite")")" \
      "$(fmt 'Allegro rotate_scaled_sprite: %s ns (sampled otherwise: pictures compared, not equal)' \
        "$(ns_of W3 allegro-rotate_scaled_sprite)")" "$(fmt '%sx' "$q")" "at most 0.5x" "$q" "<=" 0.5
    q=$(ratio_of W4)
    row "W4 translucent sprites" "$(fmt '%s ns/sprite' "$(ns_of W4 "mox put_sprite")")" \
      "$(fmt "Allegro draw_trans_sprite: %s ns, $(pictures W4)" "$(ns_of W4 allegro-draw_trans_sprite)")" \
      "$(fmt '%sx' "$q")" "at most 0.8x" "$q" "<=" 0.8
  fi
  # The games against their whole-frame peers: "W2 peer game-ns peer-ns ratio" lines, the fastest peer of the run.
  for wg in "W2 0.6 colour-key sprites" "W3 0.6 rotated and scaled sprites" "W4 0.8 translucent sprites"; do
    read -r w goal what <<<"$wg"
    read -r v g pn q < <(awk -v w="$w" '$1 == w && NF == 5 && $5 ~ /^[0-9.]+$/ && (best == "" || $4 < best) {
        best = $4; line = $2 " " $3 " " $4 " " $5 } END { if (line != "") print line }' "$s") || true
    [ -n "${v:-}" ] || continue
    if [ $w = W3 ]; then
      same="pictures compared, sampled otherwise"
    else
      same=$(awk -v w="$w" '$1 == w && $2 == "same" { n++; if ($NF != "yes") bad++ }
        END { print n ? (bad ? "**pictures differ**" : "same last frames") : "pictures not checked" }' "$s")
    fi
    row "$w $what as a game, 2000 processes, whole frames" "$(fmt '%s ns/sprite' "$g")" \
      "$(fmt "fastest whole-frame peer in the run ($v): %s ns, $same" "$pn")" "$(fmt '%sx' "$q")" \
      "at most ${goal}x" "$q" "<=" "$goal"
  done
  # The whole-frame table: "name sprites median (min-max) fps ns/sprite x60".
  fps=$(awk '$1 == "10k-whole" && NF == 7 { print $5 }' "$s")
  partial=$(awk '$1 == "10k-partial" && NF == 7 { print $5 }' "$s")
  [ -z "$fps" ] || row "10,000 sprite processes, whole frames, one core" \
    "$fps frames/s (partial restore and dump: $partial)" "" "$(awk -v f="$fps" 'BEGIN { printf "%.1fx 60 frames/s", f / 60 }')" \
    "at least 60 frames/s" "$fps" ">=" 60
fi

if log game; then
  g=$logs/game.txt
  us=$(awk '$1 == "meteors" && $2 == "cpu_us_per_frame" { print $3 }' "$g")
  calls=$(sed -n 's/^meteors system_calls .*: \([0-9.-]*\) a frame$/\1/p' "$g")
  row "Meteors, played by its input script, whole frames (for the trend)" "$(fmt '%s us/frame (CPU)' "$us")" \
    "" "" "" "$us" "<=" 0
  row "system calls a frame, Meteors headless (strace)" "$(fmt "%s a frame" "$calls")" "" "" "none in the frame loop" \
    "$calls" "<=" 0.5
fi

if log present; then
  p=$logs/present.txt
  # Per driver and size, mox-present against SDL's own copy and flip (the "x c+flip" column).
  while read -r size driver mox flip q; do
    [ "$driver" = x11 ] && driver="x11 driver (Xvfb)" || driver="$driver driver"
    row "W5 present, unscaled, $size, $driver" "$mox us/frame" "SDL 1.2 copy and flip: $flip us" "${q}x" \
      "within 1.2x" "$q" "<=" 1.2
  done < <(awk '
    /^W5 present/ { size = $3; sub(",", "", size); driver = $5; sub(",", "", driver) }
    $1 == "copy+flip" { flip = $2 }
    $1 == "mox-present" { print size, driver, $2, flip, $NF }' "$p")
  ghost=$(sed -n 's/.*default palette: median \([0-9.]*\) ms.*/\1/p' "$p" | head -n 1)
  row "transparency-table rebuild, default palette (CPU time)" "$(fmt '%s ms' "$ghost")" "" "" "under 2 ms" "$ghost" "<=" 2
fi

if log pacing; then
  p=$logs/pacing.txt
  pct=$(awk '$1 == "demo" && $2 == "mox" { sub("%", "", $5); print $5 }' "$p")
  spin=$(awk '$1 == "demo" && $2 == "mox_spin_pacing" { print $5 }' "$p")
  q=$(sed -n 's/^demo: cpu ratio .* = \([0-9.]*\)x$/\1/p' "$p")
  row "idle pacing, demo at 24 frames/s for 3 s" "$(fmt '%s%% of a core' "$pct")" \
    "$(fmt 'earlier spinning wait: %s of a core' "$spin")" "$(fmt '%sx' "$q")" "at most 5% of a core" "$pct" "<=" 5
fi

if log primitives; then
  p=$logs/primitives.txt
  prim() { awk -v pat="$1" 'index($0, pat) == 1 { for (i = 2; i <= NF; i++) if ($i ~ /^ns\//) { print $(i - 1), substr($(i + 1), 2); exit } }' "$p"; }
  read -r col q <<<"$(prim "collision (per candidate)")" || true
  read -r lim _ <<<"$(prim "bounding boxes only")" || true
  row "collision, 1000 processes each against 1000 sparse others" "$(fmt '%s ns/candidate' "$col")" \
    "$(fmt 'bounding-box-only test: %s ns' "$lim")" "$(fmt '%sx' "$q")" "within 3x" "$q" "<=" 3
  read -r box q <<<"$(prim "filled box, opaque")" || true
  read -r lim _ <<<"$(prim "memset of the rows")" || true
  row "filled box covering 320x200, opaque" "$(fmt '%s ns' "$box")" "$(fmt 'memset of the rows: %s ns' "$lim")" \
    "$(fmt '%sx' "$q")" "within 2x" "$q" "<=" 2
  read -r ell q <<<"$(prim "filled ellipse, opaque")" || true
  read -r lim _ <<<"$(prim "memset of the ellipse")" || true
  row "3000 different filled ellipses in 320x200, opaque" "$(fmt '%s ns' "$ell")" \
    "$(fmt 'memset of their spans: %s ns' "$lim")" \
    "$(fmt '%sx' "$q")" "within 2x" "$q" "<=" 2
fi

if log planes; then
  p=$logs/planes.txt
  plane() { awk -v size="$1" -v v="$2" '$1 == size && $2 == v { print $3, substr($6, 2) }' "$p"; }
  for size in 320x200 640x480; do
    read -r lim _ <<<"$(plane $size row-copy-limit)" || true
    read -r t q <<<"$(plane $size scroll-one-map)" || true
    row "scroll plane, one map, moving every frame, $size" "$(fmt '%s us/frame' "$t")" \
      "$(fmt 'row copy of the window: %s us' "$lim")" "$(fmt '%sx' "$q")" "within 2x" "$q" "<=" 2
    read -r t q <<<"$(plane $size scroll-two-maps)" || true
    row "scroll plane, two maps, $size" "$(fmt '%s us/frame' "$t")" \
      "$(fmt 'row copy of the window: %s us' "$lim")" "$(fmt '%sx' "$q")" "within 4x" "$q" "<=" 4
    read -r lim _ <<<"$(plane $size plain-per-pixel-floor)" || true
    read -r t q <<<"$(plane $size mode7-floor)" || true
    row "mode-7 floor turning every frame, $size" "$(fmt '%s us/frame' "$t")" \
      "$(fmt 'plain per-pixel floor loop: %s us' "$lim")" "$(fmt '%sx' "$q")" "at most 0.5x" "$q" "<=" 0.5
  done
fi

if log resources; then
  p=$logs/resources.txt
  read -r fpg q < <(awk '$1 == "load_fpg" { print $2, $4 }' "$p") || true
  plain=$(awk '$1 == "plain-read-fpg" { print $2 }' "$p")
  row "999-graphic FPG load (load_fpg)" "$(fmt '%s ms' "${fpg:-}")" "$(fmt 'plain read of the file: %s ms' "$plain")" \
    "$(fmt '%sx' "${q:-}")" "within 2x" "${q:-}" "<=" 2
  while read -r name size ours theirs q same; do
    row "PCX decoding from memory, $name $size" "$ours ms" "SDL_image IMG_LoadPCX_RW: $theirs ms" "${q}x$same" \
      "at most 0.5x" "$q" "<=" 0.5
  done < <(awk '$1 == "pcx-decode" {
      same = $NF == "yes" ? "" : " (pixels differ!)"
      print $2, $3, $7, $10, $13, same }' "$p")
fi

if log sound; then
  p=$logs/sound.txt
  eff=$(sed -n 's/^speed effect.*: \([0-9.]*\) us.*/\1/p' "$p")
  cpy=$(sed -n 's/^memcpy of the same second: *\([0-9.]*\) us.*/\1/p' "$p")
  q=$(sed -n 's/^ratio effect \/ memcpy: \([0-9.]*\).*/\1/p' "$p")
  row "speed effect, 1 s of 44.1 kHz stereo at speed 384" "$(fmt '%s us' "$eff")" \
    "$(fmt 'memcpy of the same second: %s us' "$cpy")" "$(fmt '%sx' "$q")" "within 3x" "$q" "<=" 3
fi

if log pathfind; then
  p=$logs/pathfind.txt
  read -r m1 m0 astar < <(sed -n 's/^one search.*mode 1 \([0-9.]*\) ms, mode 0 \([0-9.]*\) ms, A\* binary heap \([0-9.]*\) ms.*/\1 \2 \3/p' "$p") || true
  read -r q1 q0 < <(sed -n 's/^ratio to A\*: mode 1 \([0-9.]*\) .*mode 0 \([0-9.]*\) .*/\1 \2/p' "$p") || true
  row "path_find on a 254x254 maze, corner to corner, mode 1" "$(fmt '%s ms/search' "${m1:-}")" \
    "$(fmt 'A* with a binary heap: %s ms' "${astar:-}")" "$(fmt '%sx' "${q1:-}")" "within 2x" "${q1:-}" "<=" 2
  row "path_find, mode 0" "$(fmt '%s ms/search' "${m0:-}")" "$(fmt 'A* with a binary heap: %s ms' "${astar:-}")" \
    "$(fmt '%sx' "${q0:-}")" "within 2x" "${q0:-}" "<=" 2
fi

if log builtins; then
  p=$logs/builtins.txt
  read -r a b q < <(sed -n 's/^sort .*:  sort \([0-9.]*\) ms  qsort \([0-9.]*\) ms  ratio \([0-9.]*\).*/\1 \2 \3/p' "$p") || true
  row "sort of 100,000 records" "$(fmt '%s ms' "${a:-}")" "$(fmt 'C qsort: %s ms' "${b:-}")" "$(fmt '%sx' "${q:-}")" \
    "within 1.5x" "${q:-}" "<=" 1.5
  read -r a b q < <(sed -n 's/^calculate .*:  calculate \([0-9.]*\) ms  plain evaluator \([0-9.]*\) ms  ratio \([0-9.]*\).*/\1 \2 \3/p' "$p") || true
  row "calculate of a 1,000-token expression" "$(fmt '%s ms' "${a:-}")" \
    "$(fmt 'plain recursive-descent evaluator: %s ms' "${b:-}")" "$(fmt '%sx' "${q:-}")" "within 1.5x" "${q:-}" "<=" 1.5
fi

summary=$(mktemp)
trap 'rm -f "$table" "$summary"' EXIT
{
  echo "Machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores; $(uname -sr)."
  echo "Source: commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo '?')$(
    [ -z "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null)" ] || echo ' with local changes')${quick:+; quick mode}."
  echo "Started $(cat "$logs/started" 2>/dev/null); ended $(cat "$logs/ended" 2>/dev/null)."
  echo
  echo "| workload | run-time | peer | ratio | goal | met |"
  echo "|---|---|---|---|---|---|"
  cat "$table"
  [ ${#failed[@]} -eq 0 ] || { echo; echo "Failed parts (no rows): ${failed[*]}"; }
} >"$summary"
tee ${out_file:+"$out_file"} <"$summary"

# --write-docs: the summary replaces what lies between the marks in each file.
if [ -n "$write_docs" ]; then
  for doc in "$root/README.md" "$root/docs/performance.md"; do
    grep -q '^<!-- run_all: begin -->$' "$doc" && grep -q '^<!-- run_all: end -->$' "$doc" ||
      { echo "run_all.sh: no run_all marks in $doc" >&2; exit 1; }
    awk -v block="$summary" '
      /^<!-- run_all: begin -->$/ { print; print ""; while ((getline line < block) > 0) print line; print ""; skip = 1; next }
      /^<!-- run_all: end -->$/ { skip = 0 }
      !skip' "$doc" >"$doc.new"
    mv "$doc.new" "$doc"
  done
  echo "written into README.md and docs/performance.md" >&2
fi
echo "whole outputs: $logs" >&2
[ ${#failed[@]} -eq 0 ]
