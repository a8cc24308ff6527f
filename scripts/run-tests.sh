#!/usr/bin/env bash
# The whole test suite on a fresh machine, in one command (as root, no terminal needed):
#   bash scripts/run-tests.sh [ctest arguments...]
# installs the packages, builds Release with the tests in build/, starts the private
# SQLite3, PostgreSQL and MariaDB test sources in build/test-env, runs ctest against
# them and always stops the servers again. Exits with ctest's status.
set -euo pipefail
exec </dev/null

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$REPO/build
TEST_ENV=$BUILD/test-env
cd "$REPO"

step() {
  echo
  echo "==== $* ===="
}

step "1/4 Installing packages (scripts/install-deps.sh)"
bash "$REPO/scripts/install-deps.sh"

step "2/4 Configuring and building (Release, with tests) in build/"
cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=ON
cmake --build "$BUILD" -j"$(nproc)"

step "3/4 Starting the test sources in build/test-env (scripts/test-env.sh)"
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

step "4/4 Running the tests (ctest)"
set +e
(
  # shellcheck source=/dev/null
  . "$TEST_ENV/env.sh"
  export TAVRO_REQUIRE_SOURCES=1
  cd "$BUILD" && ctest --output-on-failure --no-tests=error "$@"
)
rc=$?
set -e
echo
if [ $rc -eq 0 ]; then
  echo "==== All tests passed ===="
else
  echo "==== Tests FAILED (ctest status $rc) ===="
fi
exit $rc
