#!/usr/bin/env bash
# Private ODBC data sources for the tests, the demo and the benchmarks.
#
#   scripts/test-env.sh start DIR   creates DIR, a SQLite3 database file, and starts a
#                                   PostgreSQL and a MariaDB server of its own under DIR;
#                                   writes DIR/odbcinst.ini, DIR/odbc.ini and DIR/env.sh
#   scripts/test-env.sh stop DIR    stops exactly the servers that "start DIR" started
#
# Then `. DIR/env.sh` points unixODBC at the private ini files (ODBCSYSINI, ODBCINI) and
# exports the TAVRO_* connection settings. Nothing here reads or writes /etc/odbc.ini,
# /etc/odbcinst.ini or the system's own database clusters. The servers listen on
# 127.0.0.1 (PostgreSQL) and on a private unix socket (both). Set TAVRO_TESTDRIVER to the
# path of the project's scripted test driver to register it as the driver "TavroTest".
set -euo pipefail

# Fixed credentials: these servers are throwaway, local and private.
readonly PG_USER=tavro
readonly PG_PASSWORD=tavro_pg_pw
readonly PG_DB=tavro_test
readonly MARIA_USER=tavro
readonly MARIA_PASSWORD=tavro_maria_pw
readonly MARIA_DB=tavro_test
readonly WAIT_SECONDS=60

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FIXTURES=$REPO/tests/fixtures

log() { echo "test-env: $*"; }
die() { echo "test-env: ERROR: $*" >&2; exit 1; }

usage() {
  echo "usage: $0 start DIR | stop DIR" >&2
  exit 2
}

is_root() { [ "$(id -u)" -eq 0 ]; }

alive() { [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null; }

# True when the recorded pid is still the server we started (and not a reused pid).
is_server() {
  local pid=$1 name=$2
  alive "$pid" || return 1
  [ -r "/proc/$pid/cmdline" ] || return 0
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "$name"
}

# Prints the last lines of a server log, for a failure message.
show_log() {
  local file=$1
  echo "----- $file -----" >&2
  if [ -f "$file" ]; then tail -n 60 "$file" >&2; else echo "(no log)" >&2; fi
  echo "-----" >&2
}

multiarch() {
  local m
  m=$(gcc -print-multiarch 2>/dev/null || true)
  if [ -z "$m" ]; then m=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || true); fi
  echo "${m:-x86_64-linux-gnu}"
}

# The newest PostgreSQL server installed (15 on Debian 12).
pg_bindir() {
  if [ -x /usr/lib/postgresql/15/bin/postgres ]; then
    echo /usr/lib/postgresql/15/bin
    return
  fi
  local d
  # shellcheck disable=SC2012
  d=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$d" ] || [ ! -x "$d/postgres" ]; then
    die "no PostgreSQL server found under /usr/lib/postgresql"
  fi
  echo "$d"
}

# Fixture files of one source, in name order.
fixtures_of() {
  local kind=$1
  local f
  for f in "$FIXTURES/$kind"/*.sql; do
    if [ -f "$f" ]; then echo "$f"; fi
  done | LC_ALL=C sort
}

# A TCP port on 127.0.0.1 that nobody listens on right now.
free_port() {
  local port tries=0
  while [ $tries -lt 50 ]; do
    port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
    tries=$((tries + 1))
  done
  die "no free TCP port found"
}

# A directory for unix sockets: DIR/name when the socket path stays well below the
# 107-byte limit of sun_path, else a private directory under /tmp (removed by stop).
socket_dir() {
  local name=$1
  local d=$DIR/$name
  if [ ${#d} -gt 80 ]; then
    d=$(mktemp -d /tmp/tavro-sock.XXXXXX)
    echo "$d" >>"$DIR/tmpdirs"
  fi
  mkdir -p "$d"
  echo "$d"
}

# ---------------------------------------------------------------- SQLite3

start_sqlite() {
  local db=$DIR/sqlite/tavro_test.db
  mkdir -p "$DIR/sqlite"
  rm -f "$db" "$db-journal" "$db-wal" "$db-shm"
  local f
  for f in $(fixtures_of sqlite); do
    sqlite3 -bail "$db" <"$f" || die "loading $f into SQLite failed"
  done
  [ -f "$db" ] || sqlite3 "$db" 'pragma user_version = 0;'
  SQLITE_DB=$db
  log "SQLite3 database $db"
}

# ---------------------------------------------------------------- PostgreSQL

# Runs a command as the owner of the PostgreSQL files (PostgreSQL refuses to run as root).
as_pg() {
  if is_root; then
    runuser -u "$PG_OS_USER" -- "$@"
  else
    "$@"
  fi
}

pick_pg_os_user() {
  if ! is_root; then
    PG_OS_USER=$(id -un)
    return
  fi
  if getent passwd postgres >/dev/null; then
    PG_OS_USER=postgres
  else
    if ! getent passwd tavro-pg >/dev/null; then
      useradd --system --no-create-home --shell /usr/sbin/nologin tavro-pg
    fi
    PG_OS_USER=tavro-pg
  fi
}

start_pg() {
  local bin
  bin=$(pg_bindir)
  pick_pg_os_user
  local root=$DIR/pg
  mkdir -p "$root"
  # The server user must reach DIR; when some parent is closed to it, keep the cluster
  # in a private directory under /tmp instead.
  if is_root && ! runuser -u "$PG_OS_USER" -- test -x "$root"; then
    root=$(mktemp -d /tmp/tavro-pg.XXXXXX)
    echo "$root" >>"$DIR/tmpdirs"
    log "PostgreSQL files in $root ($DIR is not reachable for $PG_OS_USER)"
  fi
  local data=$root/data
  local sock logf
  if [ "$root" = "$DIR/pg" ]; then
    sock=$(socket_dir pg-sock)
    logf=$DIR/pg.log
  else
    sock=$root/sock
    logf=$root/server.log
    mkdir -p "$sock"
  fi
  rm -rf "$data"
  : >"$logf"
  if is_root; then chown "$PG_OS_USER" "$root" "$sock" "$logf"; fi
  chmod 711 "$root"
  chmod 755 "$sock"

  as_pg "$bin/initdb" -D "$data" -U postgres -E UTF8 --locale=C --no-sync \
    --auth-local=trust --auth-host=scram-sha-256 >>"$logf" 2>&1 \
    || { show_log "$logf"; die "initdb failed"; }

  local port pid="" mark
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    mark=$(wc -l <"$logf")
    # pg_ctl -w waits (bounded by -t) until the server accepts connections, and fails
    # at once when the postmaster exits, e.g. because the port was taken meanwhile.
    # shellcheck disable=SC2094
    if as_pg "$bin/pg_ctl" -D "$data" -l "$logf" -s -w -t "$WAIT_SECONDS" \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $sock -c fsync=off -c full_page_writes=off -c synchronous_commit=off" \
      start >>"$logf" 2>&1; then
      pid=$(head -n 1 "$data/postmaster.pid")
      echo "$pid" >"$DIR/pg.pid"
      if alive "$pid" && "$bin/pg_isready" -q -h "$sock" -p "$port" -d postgres -U postgres; then
        PG_PORT=$port
        break
      fi
      show_log "$logf"
      die "PostgreSQL started but does not answer"
    fi
    pid=$(head -n 1 "$data/postmaster.pid" 2>/dev/null || true)
    if alive "$pid"; then
      echo "$pid" >"$DIR/pg.pid"
      show_log "$logf"
      die "PostgreSQL (pid $pid) did not accept connections within ${WAIT_SECONDS}s"
    fi
    if tail -n +"$((mark + 1))" "$logf" | grep -q -e "could not bind" -e "Address already in use"; then
      log "port $port taken, trying another"
      continue
    fi
    show_log "$logf"
    die "PostgreSQL did not start"
  done
  [ -n "${PG_PORT:-}" ] || { show_log "$logf"; die "PostgreSQL found no free port"; }
  echo "$port" >"$DIR/pg.port"

  local psql=("$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$sock" -p "$port")
  "${psql[@]}" -U postgres -d postgres >>"$logf" 2>&1 <<SQL || { show_log "$logf"; die "creating the PostgreSQL role and database failed"; }
CREATE ROLE $PG_USER LOGIN CREATEDB PASSWORD '$PG_PASSWORD';
CREATE DATABASE $PG_DB OWNER $PG_USER ENCODING 'UTF8' TEMPLATE template0;
SQL
  local f
  for f in $(fixtures_of postgres); do
    "${psql[@]}" -U "$PG_USER" -d "$PG_DB" -f "$f" >>"$logf" 2>&1 \
      || { show_log "$logf"; die "loading $f into PostgreSQL failed"; }
  done
  log "PostgreSQL (pid $pid) on 127.0.0.1:$port, database $PG_DB"
}

stop_pg() {
  local pid
  pid=$(cat "$DIR/pg.pid" 2>/dev/null || true)
  if is_server "$pid" postgres; then
    # SIGINT is the server's fast shutdown.
    kill -INT "$pid" 2>/dev/null || true
    wait_gone "$pid" PostgreSQL
  fi
  rm -f "$DIR/pg.pid" "$DIR/pg.port"
}

# ---------------------------------------------------------------- MariaDB

maria_client() {
  mariadb --no-defaults --protocol=socket --socket="$MARIA_SOCK" --default-character-set=utf8mb4 "$@"
}

start_maria() {
  local root=$DIR/maria
  local data=$root/data
  local sock
  sock=$(socket_dir maria-sock)
  MARIA_SOCK=$sock/mariadb.sock
  local logf=$DIR/maria.log
  mkdir -p "$root"
  rm -rf "$data"
  rm -f "$MARIA_SOCK"
  : >"$logf"

  local user_opt=()
  if is_root; then user_opt=(--user=root); fi

  mariadb-install-db --no-defaults --datadir="$data" "${user_opt[@]}" \
    --auth-root-authentication-method=normal --skip-test-db \
    --skip-name-resolve >>"$logf" 2>&1 \
    || { show_log "$logf"; die "mariadb-install-db failed"; }

  setsid mariadbd --no-defaults "${user_opt[@]}" --datadir="$data" \
    --socket="$MARIA_SOCK" --pid-file="$root/mariadbd.pid" --skip-networking \
    --log-error="$logf" --skip-log-bin --skip-name-resolve \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=0 \
    --innodb-doublewrite=0 --max-allowed-packet=256M \
    </dev/null >>"$logf" 2>&1 &
  local pid=$!
  echo "$pid" >"$DIR/maria.pid"

  local waited=0
  while ! mariadb-admin --no-defaults --protocol=socket --socket="$MARIA_SOCK" -u root ping >/dev/null 2>&1; do
    if ! alive "$pid"; then
      show_log "$logf"
      die "MariaDB exited during start"
    fi
    if [ $waited -ge $((WAIT_SECONDS * 2)) ]; then
      show_log "$logf"
      die "MariaDB (pid $pid) did not accept connections within ${WAIT_SECONDS}s"
    fi
    sleep 0.5
    waited=$((waited + 1))
  done

  # The server's own pid file names the process to stop (it is $! unless setsid forked).
  local filepid
  filepid=$(cat "$root/mariadbd.pid" 2>/dev/null || true)
  if [ -n "$filepid" ] && [ "$filepid" != "$pid" ] && alive "$filepid"; then
    pid=$filepid
    echo "$pid" >"$DIR/maria.pid"
  fi

  maria_client -u root >>"$logf" 2>&1 <<SQL || { show_log "$logf"; die "creating the MariaDB user and database failed"; }
CREATE DATABASE $MARIA_DB CHARACTER SET utf8mb4;
CREATE USER '$MARIA_USER'@'localhost' IDENTIFIED BY '$MARIA_PASSWORD';
GRANT ALL PRIVILEGES ON *.* TO '$MARIA_USER'@'localhost';
FLUSH PRIVILEGES;
SQL
  local f
  for f in $(fixtures_of mariadb); do
    maria_client -u "$MARIA_USER" -p"$MARIA_PASSWORD" "$MARIA_DB" <"$f" >>"$logf" 2>&1 \
      || { show_log "$logf"; die "loading $f into MariaDB failed"; }
  done
  log "MariaDB (pid $pid) on socket $MARIA_SOCK, database $MARIA_DB"
}

stop_maria() {
  local pid
  pid=$(cat "$DIR/maria.pid" 2>/dev/null || true)
  if is_server "$pid" mariadbd; then
    kill -TERM "$pid" 2>/dev/null || true
    wait_gone "$pid" MariaDB
  fi
  rm -f "$DIR/maria.pid"
}

# Waits (bounded) for a process to end; kills it when it does not.
wait_gone() {
  local pid=$1 what=$2 waited=0
  while alive "$pid"; do
    if [ $waited -ge $((WAIT_SECONDS * 2)) ]; then
      log "$what (pid $pid) did not stop within ${WAIT_SECONDS}s, killing it"
      kill -KILL "$pid" 2>/dev/null || true
      sleep 0.5
      break
    fi
    sleep 0.5
    waited=$((waited + 1))
  done
  log "$what (pid $pid) stopped"
}

# ---------------------------------------------------------------- ODBC files

write_odbc_files() {
  local odbcdir
  odbcdir=/usr/lib/$(multiarch)/odbc
  {
    echo "[ODBC]"
    echo "Pooling=No"
    echo
    echo "[SQLite3]"
    echo "Description=SQLite3 ODBC driver"
    echo "Driver=$odbcdir/libsqlite3odbc.so"
    echo
    echo "[PostgreSQL]"
    echo "Description=PostgreSQL ODBC driver (ANSI)"
    echo "Driver=$odbcdir/psqlodbca.so"
    echo
    echo "[MariaDB]"
    echo "Description=MariaDB Connector/ODBC"
    echo "Driver=$odbcdir/libmaodbc.so"
    if [ -n "${TAVRO_TESTDRIVER:-}" ]; then
      echo
      echo "[TavroTest]"
      echo "Description=Tavro scripted test driver"
      echo "Driver=$TAVRO_TESTDRIVER"
    fi
  } >"$DIR/odbcinst.ini"

  {
    echo "[tavro_sqlite]"
    echo "Driver=SQLite3"
    echo "Database=$SQLITE_DB"
    echo "StepAPI=1"
    echo
    echo "[tavro_pg]"
    echo "Driver=PostgreSQL"
    echo "Servername=127.0.0.1"
    echo "Port=$PG_PORT"
    echo "Database=$PG_DB"
    echo "Username=$PG_USER"
    echo "Password=$PG_PASSWORD"
    echo "UseDeclareFetch=1"
    echo "Fetch=10000"
    echo
    echo "[tavro_maria]"
    echo "Driver=MariaDB"
    echo "SOCKET=$MARIA_SOCK"
    echo "DATABASE=$MARIA_DB"
    echo "USER=$MARIA_USER"
    echo "PASSWORD=$MARIA_PASSWORD"
    echo "CHARSET=utf8mb4"
  } >"$DIR/odbc.ini"
  chmod 600 "$DIR/odbc.ini"

  {
    echo "# Generated by scripts/test-env.sh start; source it to use the test data sources."
    printf 'export ODBCSYSINI=%q\n' "$DIR"
    printf 'export ODBCINI=%q\n' "$DIR/odbc.ini"
    printf 'export TAVRO_TEST_ENV=%q\n' "$DIR"
    printf 'export TAVRO_SQLITE_DB=%q\n' "$SQLITE_DB"
    printf 'export TAVRO_PG_HOST=%q\n' 127.0.0.1
    printf 'export TAVRO_PG_PORT=%q\n' "$PG_PORT"
    printf 'export TAVRO_PG_USER=%q\n' "$PG_USER"
    printf 'export TAVRO_PG_PASSWORD=%q\n' "$PG_PASSWORD"
    printf 'export TAVRO_PG_DB=%q\n' "$PG_DB"
    printf 'export TAVRO_MARIA_SOCKET=%q\n' "$MARIA_SOCK"
    printf 'export TAVRO_MARIA_USER=%q\n' "$MARIA_USER"
    printf 'export TAVRO_MARIA_PASSWORD=%q\n' "$MARIA_PASSWORD"
    printf 'export TAVRO_MARIA_DB=%q\n' "$MARIA_DB"
  } >"$DIR/env.sh"
}

# Proves every data source answers through unixODBC with the private ini files.
check_dsns() {
  command -v isql >/dev/null || die "isql (unixodbc) is not installed"
  local dsn user pw out
  for spec in "tavro_sqlite" "tavro_pg $PG_USER $PG_PASSWORD" "tavro_maria $MARIA_USER $MARIA_PASSWORD"; do
    read -r dsn user pw <<<"$spec"
    if ! out=$(echo "select 1" | ODBCSYSINI=$DIR ODBCINI=$DIR/odbc.ini isql -b "$dsn" ${user:+"$user"} ${pw:+"$pw"} 2>&1); then
      echo "$out" >&2
      die "data source $dsn does not answer through unixODBC"
    fi
    if ! grep -q 1 <<<"$out"; then
      echo "$out" >&2
      die "data source $dsn gave no result for 'select 1'"
    fi
    log "data source $dsn answers"
  done
}

# ---------------------------------------------------------------- commands

cleanup_tmpdirs() {
  if [ -f "$DIR/tmpdirs" ]; then
    local d
    while read -r d; do
      case "$d" in
        /tmp/tavro-*) rm -rf "$d" ;;
      esac
    done <"$DIR/tmpdirs"
    rm -f "$DIR/tmpdirs"
  fi
}

cmd_stop() {
  [ -d "$DIR" ] || return 0
  stop_pg
  stop_maria
  cleanup_tmpdirs
}

cmd_start() {
  mkdir -p "$DIR"
  DIR=$(cd "$DIR" && pwd)
  # A start over an earlier one stops whatever that one left running.
  cmd_stop
  rm -f "$DIR/env.sh"
  # A failed start leaves nothing running.
  # shellcheck disable=SC2154
  trap 'rc=$?; if [ $rc -ne 0 ]; then log "start failed, stopping what was started"; cmd_stop; fi' EXIT
  start_sqlite
  start_pg
  start_maria
  write_odbc_files
  check_dsns
  trap - EXIT
  log "ready: . $DIR/env.sh"
}

[ $# -eq 2 ] || usage
DIR=$2
[ -n "$DIR" ] || usage
case "$1" in
  start) cmd_start ;;
  stop)
    if [ -d "$DIR" ]; then DIR=$(cd "$DIR" && pwd); fi
    cmd_stop
    ;;
  *) usage ;;
esac
