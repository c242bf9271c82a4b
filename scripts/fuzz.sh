#!/bin/bash
# Builds the libFuzzer targets with clang and runs each for a fixed time
# (MOX_FUZZ_SECONDS, default 60). Crashes are left in build-fuzz/artifacts.
set -e
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
SECONDS_EACH=${MOX_FUZZ_SECONDS:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMOX_FUZZ=ON -DMOX_TESTS=OFF >/dev/null
targets=$(cd tests/fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
cmake --build build-fuzz -j "${MOX_JOBS:-2}" --target $targets
mkdir -p build-fuzz/artifacts
status=0
for t in $targets; do
  echo "== $t (${SECONDS_EACH}s)"
  mkdir -p "build-fuzz/corpus/$t"
  if ! "build-fuzz/tests/fuzz/$t" -max_total_time="$SECONDS_EACH" -max_len=65536 -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/artifacts/$t-" "build-fuzz/corpus/$t" 2>"build-fuzz/$t.log"; then
    echo "$t FAILED: see build-fuzz/$t.log"
    tail -30 "build-fuzz/$t.log"
    status=1
  else
    grep -E "^Done|#[0-9]+.*DONE" "build-fuzz/$t.log" | tail -1
  fi
done
exit $status
