#!/usr/bin/env bash
# Runs the libFuzzer targets of tests/fuzz, built with clang in build-fuzz/:
#   bash scripts/run-fuzzers.sh [SECONDS] [TARGET...]
# SECONDS per target (default 15; 0 runs each until interrupted with Ctrl-C), TARGET from
# cmd_line settings resolve_options table_list value_writers (default all). The seed is
# fixed (TAVRO_FUZZ_SEED, default 1). New inputs collect in build-fuzz/corpus/TARGET, next
# to the seeds of tests/fuzz/corpus/TARGET; a crash leaves its input in
# build-fuzz/artifacts/. Exits non-zero when a target finds anything.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$REPO/build-fuzz
SECONDS_PER_TARGET=${1:-15}
shift || true

if [ ! -x "$BUILD/tests/fuzz/fuzz_cmd_line" ] || [ "${TAVRO_FUZZ_REBUILD:-1}" = 1 ]; then
  mkdir -p "$BUILD"
  if ! { CC=clang CXX=clang++ cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
           -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
           -DTAVRO_FUZZ=ON -DTAVRO_TESTS=OFF &&
         cmake --build "$BUILD" -j"$(nproc)"; } >"$BUILD/build.log" 2>&1; then
    tail -60 "$BUILD/build.log"
    echo "Building the fuzz targets failed (log: $BUILD/build.log)"
    exit 1
  fi
  echo "Fuzz targets built in $BUILD (log: $BUILD/build.log)"
fi
[ "${TAVRO_FUZZ_BUILD_ONLY:-0}" = 1 ] && exit 0
# shellcheck source=/dev/null
. "$BUILD/tavro-fuzz-targets.sh"
# shellcheck disable=SC2206
targets=(${TAVRO_FUZZ_TARGETS//;/ })
[ $# -gt 0 ] && targets=("$@")

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$REPO/tests/sanitizers/lsan.supp:print_suppressions=0}
mkdir -p "$BUILD/artifacts"

status=0
summary=""
for t in "${targets[@]}"; do
  mkdir -p "$BUILD/corpus/$t"
  log=$BUILD/fuzz_$t.log
  limit=()
  [ "$SECONDS_PER_TARGET" != 0 ] && limit=(-max_total_time="$SECONDS_PER_TARGET")
  echo "---- fuzz_$t (${SECONDS_PER_TARGET}s, seed ${TAVRO_FUZZ_SEED:-1})"
  set +e
  "$TAVRO_FUZZ_BIN/fuzz_$t" -seed="${TAVRO_FUZZ_SEED:-1}" "${limit[@]}" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$t-" \
    "$BUILD/corpus/$t" "$TAVRO_FUZZ_CORPUS/$t" </dev/null >"$log" 2>&1
  rc=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    line="fuzz_$t: ${runs:-?} runs in ${secs:-?} s, no finding"
  else
    status=1
    line="fuzz_$t: FAILED (status $rc) after ${runs:-?} runs; input in $BUILD/artifacts/, log $log"
    grep -E -A25 'ERROR|runtime error|SUMMARY' "$log" | head -60 || tail -40 "$log"
  fi
  echo "$line"
  summary+="$line"$'\n'
done
echo
printf '%s' "$summary"
exit $status
