#!/usr/bin/env bash
# The demo: from a fresh checkout to data files in one command.
#
#   scripts/demo.sh
#
# Installs what it needs (scripts/install-deps.sh), builds tavro (Release, in build/),
# creates a small SQLite3 database from scripts/demo/sample.sql, defines its data source
# in a private odbc.ini under demo-out/ (nothing in /etc is touched) and runs tavro on it.
# Every command is printed before it runs. Afterwards demo-out/data/ holds the data files,
# the LOB files and the log.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=$REPO/demo-out

# shellcheck source=scripts/show-run.sh
. "$REPO/scripts/show-run.sh"

say "1. packages"
run bash "$REPO/scripts/install-deps.sh"

say "2. build"
run cmake -S "$REPO" -B "$REPO/build" -DCMAKE_BUILD_TYPE=Release
run cmake --build "$REPO/build" -j "$(nproc)" --target tavro
TAVRO=$REPO/build/tavro

say "3. sample database"
run rm -rf "$OUT"
run mkdir -p "$OUT"
printf '+ sqlite3 %s < %s\n' "$OUT/sample.db" "$REPO/scripts/demo/sample.sql"
sqlite3 "$OUT/sample.db" <"$REPO/scripts/demo/sample.sql"

say "4. private ODBC data source"
driver=$(ls /usr/lib/*/odbc/libsqlite3odbc.so 2>/dev/null | head -n 1 || true)
[ -n "$driver" ] || { echo "demo: the SQLite3 ODBC driver (libsqliteodbc) is not installed" >&2; exit 1; }
cat >"$OUT/odbcinst.ini" <<EOF
[ODBC]
Pooling=No

[SQLite3]
Description=SQLite3 ODBC driver
Driver=$driver
EOF
# StepAPI=1 makes the driver hand out rows as it reads them instead of holding the whole
# result in memory first (for PostgreSQL: UseDeclareFetch=1 and Fetch=10000).
cat >"$OUT/odbc.ini" <<EOF
[tavro_demo]
Driver=SQLite3
Database=$OUT/sample.db
StepAPI=1
EOF
printf '+ cat %s\n' "$OUT/odbc.ini"
cat "$OUT/odbc.ini"
run export ODBCSYSINI="$OUT" ODBCINI="$OUT/odbc.ini"

say "5. tavro"
run cd "$OUT"
# Three tables to CSV files for an Oracle target: the picture column goes to numbered LOB
# files in data/lobs/, and each table gets its DDL script, its SQL*Loader control file and
# the command files (.cmd, .sh) that run them.
run "$TAVRO" /D=tavro_demo /T=customers,products,orders /TARGET=ORA /DIR=data
# One SELECT statement as SQL INSERT statements.
run "$TAVRO" /D=tavro_demo "/S=select c.name, o.qty, o.ordered_at from orders o join customers c on c.id = o.customer_id" \
  /OF=INS /OFN=order_lines /DIR=data /LOG=query.log

say "6. what was written"
printf '+ find data -type f\n'
find data -type f -printf '%8s bytes  %p\n' | sort -k3
for f in data/*.txt data/*.sql data/customers.ctl data/customers.sh; do
  printf '\n+ cat %s\n' "$f"
  cat "$f"
done
printf '\n+ cat data/tavro.log\n'
cat data/tavro.log
echo
echo "The demo's files are in $OUT."
