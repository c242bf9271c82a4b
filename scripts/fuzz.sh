#!/bin/bash
# Builds the libFuzzer targets (game images, resource readers, calculate, the
# file decoders) with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for a fixed time (FUZZ_SECONDS, default 300) from a small seed
# corpus.
# Usage: scripts/fuzz.sh [target...]   (default: all of tests/fuzz)
set -e
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run tests
SECONDS_EACH=${FUZZ_SECONDS:-300}
B=$PWD/build-fuzz
CC=clang CXX=clang++ cmake -S . -B $B -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOX_FUZZ=ON -DMOX_TESTS=OFF \
  -DMOX_SANITIZE=ON >/dev/null
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(fuzz_image fuzz_fpg fuzz_map fuzz_pcx fuzz_palette fuzz_packfile fuzz_zip fuzz_calculate
  fuzz_decoders fuzz_fnt)
cmake --build $B -j2 --target moxpng moxpack moxasm "${TARGETS[@]}"

# Seeds: one well-formed file of each kind.
SEEDS=$B/seeds
rm -rf $SEEDS && mkdir -p $SEEDS/{image,fpg,map,pcx,palette,packfile,zip,calculate,decoders,fnt}
for src in examples/*.mxs bench/w1/w1a.mxs; do $B/moxasm $src -o $SEEDS/image/$(basename $src .mxs).img; done
D=tests/data
$B/moxpng $D/im_odd33.pcx $SEEDS/map/odd.map >/dev/null
cp $D/im_odd33.pcx $D/im_runs.pcx $SEEDS/pcx/
cp $D/im_runs.pcx $SEEDS/map/
$B/moxpng fpg $SEEDS/fpg/two.fpg 1=$D/im_odd33.pcx@3,3 2=$D/im_runs.pcx >/dev/null
cp $SEEDS/fpg/two.fpg $SEEDS/map/odd.map $D/im_runs.pcx $SEEDS/palette/
cp $D/data.zip $SEEDS/zip/
cp examples/demo.fnt $SEEDS/fnt/
# A packfile for a game image whose header words are all zero (the fuzz
# targets' memory image).
printf '\0\0j' > $SEEDS/game.img && head -c 700 /dev/zero >> $SEEDS/game.img
(cd $SEEDS && printf 'member' > a.txt && ../moxpack -o packfile/game.dat -g game.img a.txt >/dev/null)

# calculate: texts; decoders: a first byte choosing the reader (odd: compressed,
# even: enciphered), then the file.
printf '2+3*4' > $SEEDS/calculate/a.txt
printf '(0x1F << 2) mod sqrt 16 - -.5 xor not pi' > $SEEDS/calculate/b.txt
printf '\001zx!\032\r\n\377\000\005\000\000\000\170\234' > $SEEDS/decoders/z.bin
printf '\000dj!\032\r\n\377\000secret' > $SEEDS/decoders/e.bin

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for t in "${TARGETS[@]}"; do
  kind=${t#fuzz_}
  mkdir -p $B/corpus/$kind
  echo "== $t: ${SECONDS_EACH}s"
  set +e
  $B/$t -max_total_time="$SECONDS_EACH" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=$B/$t- $B/corpus/$kind $SEEDS/$kind > $B/$t.log 2>&1
  status=$?
  set -e
  grep -E "^stat::(number_of_executed_units|peak_rss_mb)|ERROR|SUMMARY" $B/$t.log || true
  [ $status = 0 ] || { echo "$t FOUND A FAULT (log $B/$t.log, input $B/$t-crash-*)"; exit 1; }
done
echo "all fuzz targets ran clean"
