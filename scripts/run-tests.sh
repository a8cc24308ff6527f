#!/usr/bin/env bash
# The whole test suite on a fresh machine, in one command (as root, no terminal needed):
#   bash scripts/run-tests.sh [ctest arguments...]
# installs the packages, builds Release with the tests in build/, the same with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and the fuzz targets with
# clang in build-fuzz/, starts the private SQLite3, PostgreSQL and MariaDB test sources in
# build/test-env, runs ctest against them on both builds, runs each fuzz target for a few
# seconds, and always stops the servers again. Exits non-zero when any of it failed.
# TAVRO_SANITIZE_SUITE=0 leaves out the sanitizer build and its run, TAVRO_FUZZ_SECONDS
# sets the seconds per fuzz target (default 10, 0 leaves the fuzzing out).
set -euo pipefail
exec </dev/null

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$REPO/build
ASAN_BUILD=$REPO/build-asan
TEST_ENV=$BUILD/test-env
SANITIZE_SUITE=${TAVRO_SANITIZE_SUITE:-1}
FUZZ_SECONDS=${TAVRO_FUZZ_SECONDS:-10}
cd "$REPO"

step() {
  echo
  echo "==== $* ==== (${SECONDS}s)"
}

step "1/8 Installing packages (scripts/install-deps.sh)"
bash "$REPO/scripts/install-deps.sh"

step "2/8 Configuring and building (Release, with tests) in build/"
cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=ON
cmake --build "$BUILD" -j"$(nproc)"

# The sanitizer runs: every report fails the run. Reports also go to files in
# build-asan/sanitizer-reports/, which must stay empty (a child process's report would
# otherwise only change an exit status a test may expect to be non-zero). Leaks of the
# SQLite3 ODBC driver are suppressed by library name (tests/sanitizers/lsan.supp); its
# frames are seen only with the slow unwinder.
REPORTS=$ASAN_BUILD/sanitizer-reports
sanitizer_env() {
  export ASAN_OPTIONS="fast_unwind_on_malloc=0:detect_leaks=1:halt_on_error=1:abort_on_error=0:log_path=$REPORTS/asan"
  export LSAN_OPTIONS="suppressions=$REPO/tests/sanitizers/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$REPORTS/ubsan"
}

step "3/8 Configuring and building with AddressSanitizer and UBSan in build-asan/"
if [ "$SANITIZE_SUITE" != 0 ]; then
  rm -rf "$REPORTS"
  mkdir -p "$REPORTS"
  (
    sanitizer_env  # test discovery runs the test programs at build time
    # -O1 -g1: quicker to build, and still line numbers in every report.
    cmake -S "$REPO" -B "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_SANITIZE=ON -DTAVRO_TESTS=ON \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1"
    cmake --build "$ASAN_BUILD" -j"$(nproc)"
  )
else
  echo "left out (TAVRO_SANITIZE_SUITE=0)"
fi

step "4/8 Building the fuzz targets (clang, libFuzzer) in build-fuzz/"
if [ "$FUZZ_SECONDS" != 0 ]; then
  TAVRO_FUZZ_BUILD_ONLY=1 bash "$REPO/scripts/run-fuzzers.sh"
else
  echo "left out (TAVRO_FUZZ_SECONDS=0)"
fi

step "5/8 Starting the test sources in build/test-env (scripts/test-env.sh)"
# Paths of the built tavro and scripted test driver, written by the build.
TAVRO_TESTDRIVER=
if [ -f "$BUILD/tavro-paths.sh" ]; then
  # shellcheck source=/dev/null
  . "$BUILD/tavro-paths.sh"
fi
export TAVRO_TESTDRIVER
# shellcheck disable=SC2317
stop_env() {
  echo
  echo "==== Stopping the test sources ===="
  bash "$REPO/scripts/test-env.sh" stop "$TEST_ENV" || true
}
trap stop_env EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
bash "$REPO/scripts/test-env.sh" start "$TEST_ENV"

step "6/8 Running the tests (ctest)"
failed=()
set +e
(
  # shellcheck source=/dev/null
  . "$TEST_ENV/env.sh"
  export TAVRO_REQUIRE_SOURCES=1
  cd "$BUILD" && ctest --output-on-failure --no-tests=error "$@"
) 2>&1 | tee "$BUILD/ctest-output.log"
rc=$?
[ $rc -eq 0 ] || failed+=("Release suite (ctest status $rc)")

if [ "$SANITIZE_SUITE" != 0 ]; then
  step "7/8 Running the tests on the sanitizer build (ctest in build-asan/)"
  (
    # shellcheck source=/dev/null
    . "$TEST_ENV/env.sh"
    export TAVRO_REQUIRE_SOURCES=1
    sanitizer_env
    cd "$ASAN_BUILD" && ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@"
  ) 2>&1 | tee "$ASAN_BUILD/ctest-output.log"
  asan_rc=$?
  [ $asan_rc -eq 0 ] || failed+=("sanitizer suite (ctest status $asan_rc)")
  if compgen -G "$REPORTS/*" >/dev/null; then
    echo
    echo "Sanitizer reports:"
    for f in "$REPORTS"/*; do
      echo "--- $f"
      head -60 "$f"
    done
    failed+=("sanitizer reports in $REPORTS")
  else
    echo "No sanitizer reports."
  fi
fi
set -e

step "8/8 Fuzzing each target for ${FUZZ_SECONDS}s (scripts/run-fuzzers.sh)"
if [ "$FUZZ_SECONDS" != 0 ]; then
  set +e
  TAVRO_FUZZ_REBUILD=0 bash "$REPO/scripts/run-fuzzers.sh" "$FUZZ_SECONDS"
  fuzz_rc=$?
  set -e
  [ $fuzz_rc -eq 0 ] || failed+=("fuzzing (status $fuzz_rc)")
else
  echo "left out (TAVRO_FUZZ_SECONDS=0)"
fi

# The closing lines of each part again, together.
summary_of() {
  grep -E '^[0-9]+% tests passed|^Total Test time' "$1" 2>/dev/null | tr '\n' ' ' || true
}
echo
echo "Release suite:   $(summary_of "$BUILD/ctest-output.log")"
if [ "$SANITIZE_SUITE" != 0 ]; then
  echo "Sanitizer suite: $(summary_of "$ASAN_BUILD/ctest-output.log")"
fi
echo "Time: ${SECONDS}s"
if [ ${#failed[@]} -eq 0 ]; then
  echo "==== All tests passed ===="
  exit 0
fi
echo "==== Tests FAILED: ${failed[*]} ===="
[ $rc -ne 0 ] && exit $rc
exit 1
