#!/usr/bin/env bash
# Times tavro's CSV export of a 1,000,000-row table in PostgreSQL, MariaDB and SQLite3
# against, in the same run: the native export of each DBMS, unixODBC's isql over the same
# data source, and bench/floor.c (the same ODBC work as the exporter and nothing more).
#
#   bench/run.sh                 everything: packages, build, servers, data, timings
#   RUNS=3 bench/run.sh          fewer runs per tool (default 5; the median is reported)
#   BENCH_DIR=/tmp/b bench/run.sh  where servers, data and outputs go (default bench-out/)
#
# The servers are private ones started by scripts/test-env.sh under BENCH_DIR and stopped
# at the end. Their data sources stream rows (psqlODBC UseDeclareFetch=1, Fetch=10000;
# SQLite3 StepAPI=1); MariaDB Connector/ODBC 3.1.15 always holds the whole result.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH_DIR=${BENCH_DIR:-$REPO/bench-out}
RUNS=${RUNS:-5}
BUILD=$REPO/build-bench
QUERY="select * from bench_rows"

# shellcheck source=scripts/show-run.sh
. "$REPO/scripts/show-run.sh"

say "packages"
if [ -x "$REPO/scripts/install-deps.sh" ]; then
  run "$REPO/scripts/install-deps.sh"
fi

say "build"
run cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=OFF >/dev/null
run cmake --build "$BUILD" -j "$(nproc)" --target tavro >/dev/null
run cc -O2 -Wall -o "$BUILD/floor" "$REPO/bench/floor.c" -lodbc
run cc -O2 -Wall -o "$BUILD/measure" "$REPO/bench/measure.c"
TAVRO=$BUILD/tavro
FLOOR=$BUILD/floor
MEASURE=$BUILD/measure

say "servers"
mkdir -p "$BENCH_DIR"
ENV_DIR=$BENCH_DIR/env
"$REPO/scripts/test-env.sh" stop "$ENV_DIR" >/dev/null 2>&1 || true
rm -rf "$ENV_DIR"
stop_servers() { "$REPO/scripts/test-env.sh" stop "$ENV_DIR" >/dev/null 2>&1 || true; }
trap stop_servers EXIT
run "$REPO/scripts/test-env.sh" start "$ENV_DIR" >/dev/null
# shellcheck disable=SC1091
. "$ENV_DIR/env.sh"

say "data: 1,000,000 rows in each source"
export PGPASSWORD=$TAVRO_PG_PASSWORD
PSQL=(psql -X -q -v ON_ERROR_STOP=1 -h "$TAVRO_PG_HOST" -p "$TAVRO_PG_PORT" -U "$TAVRO_PG_USER" -d "$TAVRO_PG_DB")
MYSQL=(mysql -S "$TAVRO_MARIA_SOCKET" -u "$TAVRO_MARIA_USER" "-p$TAVRO_MARIA_PASSWORD" "$TAVRO_MARIA_DB")
export PGOPTIONS="-c client_min_messages=warning"
run "${PSQL[@]}" -f "$REPO/bench/sql/postgres.sql"
run "${MYSQL[@]}" -e "source $REPO/bench/sql/mariadb.sql"
run sqlite3 "$TAVRO_SQLITE_DB" ".read $REPO/bench/sql/sqlite.sql"

WORK=$BENCH_DIR/work
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"
echo "$QUERY" >query.sql

# The command of each tool for one source; the output file is the measured stdout or a
# file the tool names itself.
commands_for() {
  local source=$1
  case $source in
    postgres)
      DSN=tavro_pg; USER_ARGS=("/U=$TAVRO_PG_USER" "/P=$TAVRO_PG_PASSWORD")
      CREDS=("$TAVRO_PG_USER" "$TAVRO_PG_PASSWORD")
      NATIVE=("${PSQL[@]}" -c "\\copy ($QUERY) to 'native_$source.csv' csv")
      ;;
    mariadb)
      DSN=tavro_maria; USER_ARGS=("/U=$TAVRO_MARIA_USER" "/P=$TAVRO_MARIA_PASSWORD")
      CREDS=("$TAVRO_MARIA_USER" "$TAVRO_MARIA_PASSWORD")
      NATIVE=(mysql --batch --quick -S "$TAVRO_MARIA_SOCKET" -u "$TAVRO_MARIA_USER" "-p$TAVRO_MARIA_PASSWORD"
              "$TAVRO_MARIA_DB" -e "$QUERY")
      ;;
    sqlite)
      DSN=tavro_sqlite; USER_ARGS=(); CREDS=("" "")
      NATIVE=(sqlite3 -csv "$TAVRO_SQLITE_DB" "$QUERY")
      ;;
  esac
}

# One measured run: REPORT NAME STDOUT COMMAND...
measure() {
  local report=$1 stdout=$2
  shift 2
  if ! "$MEASURE" "$report" "$stdout" "$@" 2>>errors.txt; then
    echo "bench: a run failed: $*" >&2
    tail -n 20 errors.txt >&2
    exit 1
  fi
}

SOURCES=(postgres mariadb sqlite)
for source in "${SOURCES[@]}"; do
  commands_for "$source"
  say "$source: $RUNS runs of each tool"
  printf '+ %s\n' "$TAVRO /D=$DSN ${USER_ARGS[*]:+/U=... /P=...} /T=bench_rows /DIR=tavro_$source"
  printf '+ %s\n' "$FLOOR $DSN ... \"$QUERY\" floor_$source.csv"
  printf '+ %s\n' "isql $DSN ... -b -d, -e < query.sql"
  printf '+ %s\n' "${NATIVE[0]} ... (${source} native CSV export)"
  for ((i = 1; i <= RUNS; i++)); do
    # Interleaved, so that a slow moment of the machine hits every tool alike.
    measure "$source.tavro" tavro_$source.out "$TAVRO" "/D=$DSN" "${USER_ARGS[@]}" /T=bench_rows "/DIR=tavro_$source"
    measure "$source.floor" /dev/null "$FLOOR" "$DSN" "${CREDS[@]}" "$QUERY" "floor_$source.csv"
    measure "$source.isql" "isql_$source.csv" sh -c 'exec isql "$@" -b -d, -e < query.sql' isql "$DSN" "${CREDS[@]}"
    measure "$source.native" "native_$source.out" "${NATIVE[@]}"
    printf '  run %d done\n' "$i"
  done
  rows=$(wc -l <"tavro_$source/bench_rows.txt")
  [ "$rows" -eq 1000000 ] || { echo "bench: tavro wrote $rows rows for $source" >&2; exit 1; }
  # The same export of a tenth of the rows: memory must not follow the row count.
  measure "$source.tavro100k" tavro100k_$source.out "$TAVRO" "/D=$DSN" "${USER_ARGS[@]}" \
    "/S=$QUERY where id <= 100000" "/DIR=tavro100k_$source"
done

say "results (median of $RUNS runs; peak resident memory, largest of the runs)"
median() { sort -n | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else printf "%.3f\n", (a[NR/2]+a[NR/2+1])/2}'; }
peak() { sort -n | tail -n 1; }
printf '%-9s %-7s %9s %10s\n' source tool seconds "peak MB"
for source in "${SOURCES[@]}"; do
  for tool in tavro floor isql native; do
    t=$(cut -d' ' -f1 "$source.$tool" | median)
    m=$(cut -d' ' -f2 "$source.$tool" | peak)
    printf '%-9s %-7s %9.2f %10.1f\n' "$source" "$tool" "$t" "$(echo "$m" | awk '{print $1/1024}')"
    eval "T_${tool}=$t"
  done
  m=$(cut -d' ' -f2 "$source.tavro100k" | peak)
  printf '%-9s %-7s %9s %10.1f   (tavro on 100,000 rows)\n' "$source" "tavro" "" "$(echo "$m" | awk '{print $1/1024}')"
  awk -v s="$source" -v t="$T_tavro" -v f="$T_floor" -v i="$T_isql" -v n="$T_native" 'BEGIN {
    printf "%-9s ratios  tavro/floor %.2f (goal <= 1.15)   isql/tavro %.2f (goal >= 1.40)   floor/native %.2f\n",
           s, t / f, i / t, f / n }'
done
echo
echo "Outputs and raw figures: $WORK"
