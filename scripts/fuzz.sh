#!/bin/bash
# Builds the libFuzzer targets of tests/fuzz (every reader of outside input)
# with clang under AddressSanitizer and UndefinedBehaviorSanitizer and runs
# each for a fixed time (FUZZ_SECONDS, default 300) from its seed corpus and
# regression inputs. For releases; the test suite replays those inputs only.
# Usage: scripts/fuzz.sh [target...]   (default: all of tests/fuzz)
set -e
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run tests
SECONDS_EACH=${FUZZ_SECONDS:-300}
B=$PWD/build-fuzz
CC=clang CXX=clang++ cmake -S . -B $B -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOX_FUZZ=ON -DMOX_TESTS=OFF \
  -DMOX_SANITIZE=ON >/dev/null
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=($(cd tests/fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//'))
cmake --build $B -j2 --target "${TARGETS[@]}"

# Seeds: the corpus kept in the repository (scripts/make_fuzz_corpus.sh), and
# the inputs that once made a target fail.
SEEDS=$PWD/tests/fuzz/corpus
REGRESSIONS=$PWD/tests/fuzz/regressions

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for t in "${TARGETS[@]}"; do
  kind=${t#fuzz_}
  mkdir -p $B/corpus/$kind
  echo "== $t: ${SECONDS_EACH}s"
  set +e
  $B/$t -max_total_time="$SECONDS_EACH" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=$B/$t- $B/corpus/$kind $SEEDS/$kind $(ls -d $REGRESSIONS/$kind 2>/dev/null) > $B/$t.log 2>&1
  status=$?
  set -e
  grep -E "^stat::(number_of_executed_units|peak_rss_mb)|ERROR|SUMMARY" $B/$t.log || true
  [ $status = 0 ] || { echo "$t FOUND A FAULT (log $B/$t.log, input $B/$t-crash-*; once fixed, keep the input in $REGRESSIONS/$kind/)"; exit 1; }
done
echo "all fuzz targets ran clean"
