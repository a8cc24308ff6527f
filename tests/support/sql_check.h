// Checks of generated SQL scripts with real tools: a dialect parser (sqlfluff) for the
// targets that cannot run here, and the mysql client against the test MariaDB server.
#pragma once

#include <string>
#include <vector>

#include "support/harness.h"

namespace tavro::test {

struct ToolResult {
  int status = -1;      // the tool's exit status
  std::string output;   // what it printed
};

// Rewrites exactly the valid constructs the parser cannot read (per dialect: "db2",
// "oracle", "tsql") into forms it reads, leaving every other text as it is, so a
// damaged script still fails.
std::string FilterForParser(const std::string& dialect, const std::string& script);

// Parses every file (filtered copies in a temporary directory) with
// `sqlfluff lint --nocolor -t raw --dialect DIALECT --rules L033`; status 0 when all parse.
ToolResult ParseWithSqlfluff(const std::string& dialect, const std::vector<std::string>& files);

// True when the MariaDB test server's variables are set (TAVRO_MARIA_*).
bool MariaAvailable();
// A fresh, empty database on the test MariaDB server; dropped by the destructor.
class MariaScratchDatabase {
 public:
  MariaScratchDatabase();
  ~MariaScratchDatabase();
  MariaScratchDatabase(const MariaScratchDatabase&) = delete;
  MariaScratchDatabase& operator=(const MariaScratchDatabase&) = delete;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// Runs the mysql client (mariadb) on the test server as the test user, with database as
// the default database, reading the script from standard input; --batch output.
ToolResult RunMysqlScript(const std::string& database, const std::string& script,
                          const std::vector<std::string>& extraArgs = {});
// Runs one query and returns its rows as tab-separated text (--batch --skip-column-names).
ToolResult MysqlQuery(const std::string& database, const std::string& sql);

// ---------------------------------------------------------------- the PostgreSQL server

// The environment psql finds the test PostgreSQL server by, as a user's own would: PGHOST,
// PGPORT, PGUSER, PGDATABASE (database, unless empty) and a password file (PGPASSFILE, mode 0600) made
// in dir; nothing on any command line.
KeyValues PgClientEnv(const std::string& dir, const std::string& database);
// A fresh, empty database on the test PostgreSQL server, owned by the test user; dropped by
// the destructor.
class PgScratchDatabase {
 public:
  PgScratchDatabase();
  ~PgScratchDatabase();
  PgScratchDatabase(const PgScratchDatabase&) = delete;
  PgScratchDatabase& operator=(const PgScratchDatabase&) = delete;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};
// Runs one query (or script) with psql on database: unaligned rows, fields joined by "|",
// no headers; stops at the first error.
ToolResult PgQuery(const std::string& database, const std::string& sql);

}  // namespace tavro::test
