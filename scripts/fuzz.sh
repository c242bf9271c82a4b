#!/bin/bash
# Builds the libFuzzer targets of tests/fuzz (every reader of outside input)
# with clang under AddressSanitizer and UndefinedBehaviorSanitizer and runs
# each for a fixed time (FUZZ_SECONDS, default 300) from its seed corpus and
# regression inputs. For releases; the test suite replays those inputs only.
# Every target runs even when one fails; one line per target gives its
# executions, coverage (edges and features), corpus (inputs and bytes) and
# result, for the README's table. Exits 1 when any target found a fault.
# Usage: scripts/fuzz.sh [target...]   (default: all of tests/fuzz)
set -e
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run tests
SECONDS_EACH=${FUZZ_SECONDS:-300}
B=$PWD/build-fuzz
launcher=()  # ccache speeds up the rebuilds when it is installed
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B $B -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOX_FUZZ=ON -DMOX_TESTS=OFF \
  -DMOX_SANITIZE=ON "${launcher[@]}" >/dev/null
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=($(cd tests/fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//'))
cmake --build $B -j2 --target "${TARGETS[@]}"

# Seeds: the corpus kept in the repository (scripts/make_fuzz_corpus.sh), and
# the inputs that once made a target fail.
SEEDS=$PWD/tests/fuzz/corpus
REGRESSIONS=$PWD/tests/fuzz/regressions

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=()
summary=()
for t in "${TARGETS[@]}"; do
  kind=${t#fuzz_}
  mkdir -p $B/corpus/$kind
  echo "== $t: ${SECONDS_EACH}s"
  set +e
  $B/$t -max_total_time="$SECONDS_EACH" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=$B/$t- $B/corpus/$kind $SEEDS/$kind $(ls -d $REGRESSIONS/$kind 2>/dev/null) > $B/$t.log 2>&1
  status=$?
  set -e
  grep -E "ERROR|SUMMARY" $B/$t.log || true
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' $B/$t.log)
  # The last status line: "#N ... cov: E ft: F corp: N/SIZE ..."
  last=$(grep -E "^#[0-9]+.*cov: " $B/$t.log | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<< "$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<< "$last")
  corp=$(sed -n 's|.* corp: \([0-9]*/[0-9A-Za-z]*\).*|\1|p' <<< "$last")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' $B/$t.log)
  result=clean
  if [ $status != 0 ]; then
    result="FAULT (log $B/$t.log, input $B/$t-crash-*; once fixed, keep the input in $REGRESSIONS/$kind/)"
    failed+=($t)
  fi
  summary+=("$t: ${SECONDS_EACH}s, ${execs:-?} executions, cov ${cov:-?}, ft ${ft:-?}, corpus ${corp:-?}, peak RSS ${rss:-?} MB, $result")
  echo "${summary[-1]}"
done
echo "== summary"
printf '%s\n' "${summary[@]}"
[ ${#failed[@]} = 0 ] || { echo "faults in: ${failed[*]}"; exit 1; }
echo "all fuzz targets ran clean"
