#!/usr/bin/env bash
# Times, in one run on the same PostgreSQL and MariaDB sources, the cases of many streams
# and many tables:
#   tables    8 tables of 500,000 rows: one run of all of them, /PAR=4 and /PAR=8, and as a
#             ceiling 4 and 8 separate tavro processes sharing the tables out
#   split     one table of 4,000,000 rows: one stream, /SPLIT=4 and /SPLIT=8, as a ceiling 4
#             and 8 processes reading one key range each (/S), psql \copy, mysql --quick and
#             the ODBC floor (bench/floor.c)
#   catalogs  1,000 small tables with keys, /TARGET=MySQL (catalogs read ahead, and table by
#             table with [common] catalogs_ahead=NO) against pg_dump / mysqldump of them
#   lobs      a table with a text column for an Oracle target, one file per LOB value and
#             packed ([data] lob_pack=YES), against the same table to CSV without a target
# A case whose option this tavro refuses is reported as skipped.
#
#   bench/parallel.sh                    every case (RUNS=3 runs each, the median shown)
#   CASES="catalogs lobs" bench/parallel.sh
#   SCALE=10 bench/parallel.sh           a tenth of the rows (quick look)
#   BENCH_DIR=/tmp/b bench/parallel.sh   where servers, data and outputs go (default bench-out/)
#   JOBS=5 bench/parallel.sh             build jobs (default: every core)
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH_DIR=${BENCH_DIR:-$REPO/bench-out}
RUNS=${RUNS:-3}
SCALE=${SCALE:-1}
CASES=${CASES:-tables split catalogs lobs}
JOBS=${JOBS:-$(nproc)}
BUILD=$REPO/build-bench
TABLE_ROWS=$((500000 / SCALE))
BIG_ROWS=$((4000000 / SCALE))
LOB_ROWS=$((1000000 / SCALE))
MANY_TABLES=1000

# shellcheck source=scripts/show-run.sh
. "$REPO/scripts/show-run.sh"

say "build"
run cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=OFF >/dev/null
run cmake --build "$BUILD" -j "$JOBS" --target tavro >/dev/null
run cc -O2 -Wall -o "$BUILD/floor" "$REPO/bench/floor.c" -lodbc
run cc -O2 -Wall -o "$BUILD/measure" "$REPO/bench/measure.c"
TAVRO=$BUILD/tavro
FLOOR=$BUILD/floor
MEASURE=$BUILD/measure

say "servers"
mkdir -p "$BENCH_DIR"
ENV_DIR=$BENCH_DIR/env-parallel
"$REPO/scripts/test-env.sh" stop "$ENV_DIR" >/dev/null 2>&1 || true
rm -rf "$ENV_DIR"
stop_servers() { "$REPO/scripts/test-env.sh" stop "$ENV_DIR" >/dev/null 2>&1 || true; }
trap stop_servers EXIT
run "$REPO/scripts/test-env.sh" start "$ENV_DIR" >/dev/null
# shellcheck disable=SC1091
. "$ENV_DIR/env.sh"
export PGPASSWORD=$TAVRO_PG_PASSWORD PGOPTIONS="-c client_min_messages=warning"
PSQL=(psql -X -q -v ON_ERROR_STOP=1 -h "$TAVRO_PG_HOST" -p "$TAVRO_PG_PORT" -U "$TAVRO_PG_USER" -d "$TAVRO_PG_DB")
MYSQL=(mysql -S "$TAVRO_MARIA_SOCKET" -u "$TAVRO_MARIA_USER" "-p$TAVRO_MARIA_PASSWORD" "$TAVRO_MARIA_DB")

WORK=$BENCH_DIR/work-parallel
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"
: >results.txt

has_case() { case " $CASES " in *" $1 "*) return 0 ;; esac; return 1; }

# --------------------------------------------------------------- data
# Rows like bench/run.sh's table: id key, numbers, texts, a timestamp, a nullable note.
pg_rows() {  # NAME ROWS
  echo "DROP TABLE IF EXISTS $1; CREATE TABLE $1 (id INTEGER NOT NULL PRIMARY KEY, amount NUMERIC(12,2),
    code VARCHAR(40), descr VARCHAR(200), ts TIMESTAMP, ratio DOUBLE PRECISION, note TEXT);
    INSERT INTO $1 SELECT i, (i * 37 % 1000000) / 100.0, 'code-' || i, 'Lorem ipsum dolor sit amet, ' || i,
    TIMESTAMP '2001-01-01 00:00:00' + i * INTERVAL '1 second', i / 7.0,
    CASE WHEN i % 3 = 0 THEN NULL ELSE 'note number ' || i END FROM generate_series(1, $2) AS s(i);"
}
maria_rows() {  # NAME ROWS
  echo "DROP TABLE IF EXISTS $1; CREATE TABLE $1 (id INTEGER NOT NULL PRIMARY KEY, amount NUMERIC(12,2),
    code VARCHAR(40), descr VARCHAR(200), ts DATETIME, ratio DOUBLE, note TEXT);
    INSERT INTO $1 SELECT seq, (seq * 37 % 1000000) / 100.0, CONCAT('code-', seq),
    CONCAT('Lorem ipsum dolor sit amet, ', seq), TIMESTAMP '2001-01-01 00:00:00' + INTERVAL seq SECOND, seq / 7.0e0,
    IF(seq % 3 = 0, NULL, CONCAT('note number ', seq)) FROM seq_1_to_$2;"
}

say "data"
if has_case tables; then
  for i in 1 2 3 4 5 6 7 8; do
    pg_rows "bp_t$i" "$TABLE_ROWS" | run "${PSQL[@]}"
    maria_rows "bp_t$i" "$TABLE_ROWS" | run "${MYSQL[@]}"
  done
fi
if has_case split; then
  pg_rows bp_big "$BIG_ROWS" | run "${PSQL[@]}"
  maria_rows bp_big "$BIG_ROWS" | run "${MYSQL[@]}"
fi
if has_case catalogs; then
  # Tables of two columns and a row each, with a primary key, a unique key, a default, an
  # index, and a foreign key to the table before.
  {
    echo "BEGIN;"
    for ((i = 1; i <= MANY_TABLES; i++)); do
      ref=""
      [ "$i" -gt 1 ] && ref=", up INTEGER REFERENCES bm_$((i - 1)) (id)"
      echo "DROP TABLE IF EXISTS bm_$i CASCADE; CREATE TABLE bm_$i (id INTEGER PRIMARY KEY, code VARCHAR(10) UNIQUE,
        qty INTEGER DEFAULT 0$ref); CREATE INDEX ix_bm_$i ON bm_$i (qty); INSERT INTO bm_$i (id, code) VALUES (1, 'a');"
    done
    echo "COMMIT;"
  } | run "${PSQL[@]}"
  {
    echo "SET foreign_key_checks = 0;"
    for ((i = 1; i <= MANY_TABLES; i++)); do
      ref=""
      [ "$i" -gt 1 ] && ref=", up INTEGER, FOREIGN KEY (up) REFERENCES bm_$((i - 1)) (id)"
      echo "DROP TABLE IF EXISTS bm_$i; CREATE TABLE bm_$i (id INTEGER PRIMARY KEY, code VARCHAR(10) UNIQUE,
        qty INTEGER DEFAULT 0$ref, INDEX ix_bm_$i (qty)); INSERT INTO bm_$i (id, code) VALUES (1, 'a');"
    done
  } | run "${MYSQL[@]}"
fi
if has_case lobs; then
  echo "DROP TABLE IF EXISTS bp_lob; CREATE TABLE bp_lob (id INTEGER NOT NULL PRIMARY KEY, body TEXT);
    INSERT INTO bp_lob SELECT i, 'a text value of row ' || i || repeat(' and more', i % 20)
    FROM generate_series(1, $LOB_ROWS) AS s(i);" | run "${PSQL[@]}"
fi

# --------------------------------------------------------------- timing
# One measured run: NAME COMMAND... (stdout to NAME.out; a line "SECONDS KB STATUS CPU" in NAME)
measure() {
  local name=$1
  shift
  "$MEASURE" "$name" "$name.out" "$@" 2>>errors.txt || true
}
median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "-"; else if (NR % 2) print a[(NR+1)/2]; else printf "%.3f\n", (a[NR/2]+a[NR/2+1])/2}'; }
# NAME -> median seconds, peak MB and the exit statuses seen
report() {
  local name=$1 label=$2
  local t m s
  t=$(cut -d' ' -f1 "$name" | median)
  m=$(cut -d' ' -f2 "$name" | sort -n | tail -n 1 | awk '{printf "%.1f", $1/1024}')
  s=$(cut -d' ' -f3 "$name" | sort -u | tr '\n' ' ')
  printf '%-44s %9s s %9s MB   exit %s\n' "$label" "$t" "$m" "$s" | tee -a results.txt
}
# True when tavro takes the option (a run that refuses it fails before connecting).
takes() {
  local out
  out=$("$TAVRO" "$@" /D=nonexistent_dsn /T=x 2>&1 || true)
  ! grep -qi "is unknown\|unknown option" <<<"$out"
}
# Runs one shell command line as a measured run.
measure_sh() {
  local name=$1
  shift
  measure "$name" sh -c "$1"
}

PG=(/D=tavro_pg "/U=$TAVRO_PG_USER" "/P=$TAVRO_PG_PASSWORD")
MA=(/D=tavro_maria "/U=$TAVRO_MARIA_USER" "/P=$TAVRO_MARIA_PASSWORD")
q() { printf '%q ' "$@"; }

if has_case tables; then
  say "tables: 8 x $TABLE_ROWS rows"
  for src in pg maria; do
    if [ $src = pg ]; then CONN=("${PG[@]}"); else CONN=("${MA[@]}"); fi
    for ((r = 1; r <= RUNS; r++)); do
      measure "tables_${src}_seq" "$TAVRO" "${CONN[@]}" "/T=bp_t%" "/DIR=$WORK/o_${src}_seq"
      for n in 4 8; do
        if takes "/PAR=$n"; then
          measure "tables_${src}_par$n" "$TAVRO" "${CONN[@]}" "/T=bp_t%" "/PAR=$n" "/DIR=$WORK/o_${src}_par$n"
        fi
        # The ceiling: n processes, the 8 tables dealt out among them.
        cmd=""
        for ((p = 0; p < n; p++)); do
          list=""
          for ((t = p + 1; t <= 8; t += n)); do list="${list:+$list,}bp_t$t"; done
          mkdir -p "$WORK/o_${src}_proc$n/$p"
          cmd="$cmd $(q "$TAVRO" "${CONN[@]}" "/T=$list" "/DIR=$WORK/o_${src}_proc$n/$p") >/dev/null &"
        done
        measure_sh "tables_${src}_proc$n" "$cmd wait"
      done
    done
    report "tables_${src}_seq" "$src: 8 tables, one run"
    for n in 4 8; do
      if takes "/PAR=$n"; then report "tables_${src}_par$n" "$src: 8 tables, /PAR=$n"; else
        echo "$src: 8 tables, /PAR=$n: skipped (option not taken)" | tee -a results.txt; fi
      report "tables_${src}_proc$n" "$src: 8 tables, $n processes"
    done
  done
fi

if has_case split; then
  say "split: one table of $BIG_ROWS rows"
  QUERY="select * from bp_big"
  for src in pg maria; do
    if [ $src = pg ]; then
      CONN=("${PG[@]}"); DSN=tavro_pg; CREDS=("$TAVRO_PG_USER" "$TAVRO_PG_PASSWORD")
      NATIVE=("${PSQL[@]}" -c "\\copy ($QUERY) to '$WORK/native_pg.csv' csv")
    else
      CONN=("${MA[@]}"); DSN=tavro_maria; CREDS=("$TAVRO_MARIA_USER" "$TAVRO_MARIA_PASSWORD")
      NATIVE=(mysql --batch --quick -S "$TAVRO_MARIA_SOCKET" -u "$TAVRO_MARIA_USER" "-p$TAVRO_MARIA_PASSWORD"
              "$TAVRO_MARIA_DB" -e "$QUERY")
    fi
    for ((r = 1; r <= RUNS; r++)); do
      measure "split_${src}_one" "$TAVRO" "${CONN[@]}" /T=bp_big "/DIR=$WORK/s_${src}_one"
      for n in 4 8; do
        if takes "/SPLIT=$n"; then
          measure "split_${src}_split$n" "$TAVRO" "${CONN[@]}" /T=bp_big "/SPLIT=$n" "/DIR=$WORK/s_${src}_split$n"
        fi
        cmd=""
        step=$(((BIG_ROWS + n - 1) / n))
        for ((p = 0; p < n; p++)); do
          mkdir -p "$WORK/s_${src}_proc$n/$p"
          cmd="$cmd $(q "$TAVRO" "${CONN[@]}" "/S=select * from bp_big where id > $((p * step)) and id <= $(((p + 1) * step))" "/DIR=$WORK/s_${src}_proc$n/$p") >/dev/null &"
        done
        measure_sh "split_${src}_proc$n" "$cmd wait"
      done
      measure "split_${src}_native" "${NATIVE[@]}"
      measure "split_${src}_floor" "$FLOOR" "$DSN" "${CREDS[@]}" "$QUERY" "$WORK/floor_$src.csv"
    done
    report "split_${src}_one" "$src: $BIG_ROWS rows, one stream"
    for n in 4 8; do
      if takes "/SPLIT=$n"; then report "split_${src}_split$n" "$src: $BIG_ROWS rows, /SPLIT=$n"; else
        echo "$src: $BIG_ROWS rows, /SPLIT=$n: skipped (option not taken)" | tee -a results.txt; fi
      report "split_${src}_proc$n" "$src: $BIG_ROWS rows, $n processes (key ranges)"
    done
    report "split_${src}_native" "$src: $BIG_ROWS rows, ${NATIVE[0]} (native)"
    report "split_${src}_floor" "$src: $BIG_ROWS rows, ODBC floor"
  done
fi

if has_case catalogs; then
  say "catalogs: $MANY_TABLES small tables with keys, /TARGET=MySQL"
  for src in pg maria; do
    if [ $src = pg ]; then
      CONN=("${PG[@]}")
      DUMP_NAME=pg_dump
      DUMP=(pg_dump -h "$TAVRO_PG_HOST" -p "$TAVRO_PG_PORT" -U "$TAVRO_PG_USER" -t 'bm_*' "$TAVRO_PG_DB")
    else
      CONN=("${MA[@]}")
      DUMP_NAME=mysqldump
      DUMP=(sh -c "exec mysqldump -S '$TAVRO_MARIA_SOCKET' -u '$TAVRO_MARIA_USER' '-p$TAVRO_MARIA_PASSWORD' '$TAVRO_MARIA_DB' \$(seq -f 'bm_%g' 1 $MANY_TABLES)")
    fi
    for ((r = 1; r <= RUNS; r++)); do
      measure "cat_${src}_ahead" "$TAVRO" "${CONN[@]}" "/T=bm_%" /TARGET=MYSQL "/DIR=$WORK/c_${src}_ahead"
      mkdir -p "$WORK/per_table_cwd"
      printf '[common]\ncatalogs_ahead=NO\n' >"$WORK/per_table_cwd/tavro.ini"
      measure "cat_${src}_pertable" env -C "$WORK/per_table_cwd" "$TAVRO" "${CONN[@]}" "/T=bm_%" /TARGET=MYSQL \
        "/DIR=$WORK/c_${src}_pertable"
      if takes /PAR=4; then
        measure "cat_${src}_par4" "$TAVRO" "${CONN[@]}" "/T=bm_%" /TARGET=MYSQL /PAR=4 "/DIR=$WORK/c_${src}_par4"
      fi
      measure "cat_${src}_plain" "$TAVRO" "${CONN[@]}" "/T=bm_%" "/DIR=$WORK/c_${src}_plain"
      measure "cat_${src}_dump" "${DUMP[@]}"
    done
    report "cat_${src}_ahead" "$src: $MANY_TABLES tables, /TARGET=MySQL"
    report "cat_${src}_pertable" "$src: the same, catalogs table by table"
    if takes /PAR=4; then report "cat_${src}_par4" "$src: the same with catalogs read ahead, /PAR=4"; fi
    report "cat_${src}_plain" "$src: $MANY_TABLES tables, no target"
    report "cat_${src}_dump" "$src: $MANY_TABLES tables, $DUMP_NAME"
    # The scripts of both ways must be the same bytes.
    if ! diff -r -q -I 'Timestamp: ' "$WORK/c_${src}_ahead" "$WORK/c_${src}_pertable" -x tavro.log >/dev/null; then
      echo "$src: the scripts of the two ways differ" | tee -a results.txt
    fi
    if takes /PAR=4 && ! diff -r -q -I 'Timestamp: ' "$WORK/c_${src}_ahead" "$WORK/c_${src}_par4" -x tavro.log >/dev/null; then
      echo "$src: the files of /PAR=4 differ from those of one stream" | tee -a results.txt
    fi
  done
fi

if has_case lobs; then
  say "lobs: $LOB_ROWS rows with a text column"
  for ((r = 1; r <= RUNS; r++)); do
    rm -rf "$WORK/l_csv" "$WORK/l_files" "$WORK/l_pack"
    measure "lob_csv" "$TAVRO" "${PG[@]}" /T=bp_lob "/DIR=$WORK/l_csv"
    measure "lob_files" "$TAVRO" "${PG[@]}" /T=bp_lob /TARGET=ORA "/DIR=$WORK/l_files"
    mkdir -p "$WORK/l_pack_cwd"; printf "[data]\nlob_pack=YES\n" >"$WORK/l_pack_cwd/tavro.ini"
    measure "lob_pack" sh -c "cd $(q "$WORK/l_pack_cwd") && exec $(q "$TAVRO" "${PG[@]}" /T=bp_lob /TARGET=ORA "/DIR=$WORK/l_pack")"
  done
  report lob_csv "pg: LOB table to CSV, no target"
  report lob_files "pg: LOB table for Oracle, a file per value"
  report lob_pack "pg: LOB table for Oracle, [data] lob_pack=YES"
fi

echo
echo "Machine: $(nproc) cores. Raw figures (seconds, peak KB, exit status, CPU seconds): $WORK"
