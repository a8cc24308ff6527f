/*
 * Checks generated SQL two ways: by linting it with sqlfluff and by running it through the MariaDB
 * and PostgreSQL command-line clients. For linting, script copies are rewritten into a form the
 * parser accepts, so the originals stay as they were. Database calls build connection settings
 * from the TAVRO_* variables, feed the SQL to a client on standard input and return its exit
 * status with its combined output. The scratch database classes use the same runners to create a
 * database in the constructor and drop it in the destructor.
 */
#include "support/sql_check.h"

#include <atomic>
#include <regex>

#include <sys/stat.h>
#include <unistd.h>

namespace tavro::test {

namespace {

std::string ReplaceAll(std::string text, const std::regex& pattern, const std::string& with) {
  return std::regex_replace(text, pattern, with);
}

std::string MysqlClient() {
  for (const char* p : {"/usr/bin/mariadb", "/usr/bin/mysql"}) {
    if (access(p, X_OK) == 0) return p;
  }
  return "/usr/bin/mariadb";
}

std::vector<std::string> ClientArgs(const std::string& database) {
  // The MySQL and MariaDB clients accept --no-defaults only as the first argument, so new options
  // go after it.
  std::vector<std::string> args = {"--no-defaults", "--protocol=socket",
                                   "--socket=" + EnvValue("TAVRO_MARIA_SOCKET"),
                                   "--user=" + EnvValue("TAVRO_MARIA_USER"),
                                   "--default-character-set=utf8mb4"};
  if (!database.empty()) args.push_back("--database=" + database);
  return args;
}

// Passing the password in the environment keeps it off the client's command line.
KeyValues ClientEnv() { return {{"MYSQL_PWD", EnvValue("TAVRO_MARIA_PASSWORD")}}; }

}  // namespace

std::string FilterForParser(const std::string& dialect, const std::string& script) {
  std::string s = script;
  if (dialect == "db2") {
    // Valid DB2 that the parser does not know; each rewrite keeps the statement's shape.
    s = ReplaceAll(s, std::regex(R"(LONG VARCHAR)"), "VARCHAR(32000)");
    s = ReplaceAll(s, std::regex(R"( NOT LOGGED)"), "");
    s = ReplaceAll(s, std::regex(R"(CURRENT TIMESTAMP)"), "CURRENT_TIMESTAMP");
    s = ReplaceAll(s, std::regex(R"(CURRENT DATE)"), "CURRENT_DATE");
    // Drops tablespace clauses after a closing parenthesis: ") IN TS1 INDEX IN TS2" becomes ")". A
    // predicate such as ") IN (1, 2)" stays, because "(" cannot start the name.
    s = ReplaceAll(s, std::regex(R"(\)\s*(INDEX IN|LONG IN|IN) [A-Za-z0-9_"]+(\s+(INDEX IN|LONG IN) [A-Za-z0-9_"]+)*)"), ")");
    // $1 puts back the newline matched before the statement; the dummy SELECT keeps a statement in
    // its place.
    s = ReplaceAll(s, std::regex(R"((^|\n)(COMMENT ON|RUNSTATS)[^;]*;)"), "$1SELECT 1 FROM sysibm.sysdummy1;");
    // Unnamed UNIQUE and CHECK, and named FOREIGN KEY, in ALTER TABLE ... ADD.
    s = ReplaceAll(s, std::regex(R"( ADD (UNIQUE|CHECK) \()"), " ADD CONSTRAINT FILTERED $1 (");
    // Matches only when FOREIGN KEY starts the next line after exactly two spaces.
    s = ReplaceAll(s, std::regex(R"( ADD CONSTRAINT [^ \n]+\n  FOREIGN KEY \()"), " ADD FOREIGN KEY (");
  } else if (dialect == "oracle") {
    s = ReplaceAll(s, std::regex(R"(DEFAULT SYSDATE)", std::regex::icase), "DEFAULT CURRENT_DATE");
    // A default in parentheses, which Oracle takes and the parser does not.
    s = ReplaceAll(s, std::regex(R"(DEFAULT \(([^()\n]*)\))"), "DEFAULT $1");
    s = ReplaceAll(s, std::regex(R"((^|\n)EXIT;)"), "$1");
    s = ReplaceAll(s, std::regex(R"( ADD CHECK \()"), " ADD CONSTRAINT FILTERED CHECK (");
  }
  return s;
}

ToolResult ParseWithSqlfluff(const std::string& dialect, const std::vector<std::string>& files) {
  TempDir dir;
  std::vector<std::string> args = {"lint", "--nocolor", "-t", "raw", "--dialect", dialect, "--rules", "L033"};
  int n = 0;
  for (const std::string& file : files) {
    // Numbered copies (0.sql, 1.sql) keep inputs with equal base names apart; sqlfluff's messages
    // therefore name the copy, in the order of files.
    std::string copy = dir.File(std::to_string(n++) + ".sql");
    WriteFile(copy, FilterForParser(dialect, ReadFile(file)));
    args.push_back(copy);
  }
  RunResult r = RunProgram("/usr/bin/sqlfluff", dir.path(), args, {}, "", 300);
  return {r.status, r.out};
}

bool MariaAvailable() { return !EnvValue("TAVRO_MARIA_SOCKET").empty(); }

MariaScratchDatabase::MariaScratchDatabase() {
  static std::atomic<int> counter{0};
  // The process id separates concurrent test processes and the counter separates objects within
  // one: process 4711 gets tavro_scratch_4711_0, then _1. Dropping first clears a leftover from an
  // earlier process with the same id.
  name_ = "tavro_scratch_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  ToolResult r = RunMysqlScript("", "DROP DATABASE IF EXISTS " + name_ + "; CREATE DATABASE " + name_ +
                                         " CHARACTER SET utf8mb4;");
  EXPECT_EQ(0, r.status) << r.output;
}

MariaScratchDatabase::~MariaScratchDatabase() { (void)RunMysqlScript("", "DROP DATABASE IF EXISTS " + name_ + ";"); }

ToolResult RunMysqlScript(const std::string& database, const std::string& script,
                          const std::vector<std::string>& extraArgs) {
  std::vector<std::string> args = ClientArgs(database);
  args.push_back("--batch");
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  TempDir dir;
  RunResult r = RunProgram(MysqlClient(), dir.path(), args, ClientEnv(), script);
  return {r.status, r.out};
}

ToolResult MysqlQuery(const std::string& database, const std::string& sql) {
  return RunMysqlScript(database, sql, {"--skip-column-names"});
}

// The returned environment points at a password file inside dir, so dir must outlive the client
// run.
KeyValues PgClientEnv(const std::string& dir, const std::string& database) {
  const std::string passFile = dir + "/pgpass";
  WriteFile(passFile, "*:*:*:" + EnvValue("TAVRO_PG_USER") + ":" + EnvValue("TAVRO_PG_PASSWORD") + "\n");
  // libpq ignores a password file that group or others can access.
  chmod(passFile.c_str(), 0600);
  KeyValues env = {{"PGHOST", EnvValue("TAVRO_PG_HOST")}, {"PGPORT", EnvValue("TAVRO_PG_PORT")},
                   {"PGUSER", EnvValue("TAVRO_PG_USER")}, {"PGPASSFILE", passFile}};
  if (!database.empty()) env.emplace_back("PGDATABASE", database);
  return env;
}

namespace {

ToolResult RunPsql(const std::string& database, const std::string& sql) {
  TempDir dir;
  // -X skips the user's psqlrc. Without ON_ERROR_STOP, psql would carry on after a failed
  // statement and could still exit with 0.
  RunResult r = RunProgram("/usr/bin/psql", dir.path(), {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-f", "-"},
                           PgClientEnv(dir.path(), database), sql);
  return {r.status, r.out};
}

}  // namespace

PgScratchDatabase::PgScratchDatabase() {
  static std::atomic<int> counter{0};
  name_ = "tavro_pgscratch_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  ToolResult drop = RunPsql(EnvValue("TAVRO_PG_DB"), "DROP DATABASE IF EXISTS " + name_ + ";");
  // template0 permits an encoding that differs from the one of template1.
  ToolResult r = RunPsql(EnvValue("TAVRO_PG_DB"), "CREATE DATABASE " + name_ + " ENCODING 'UTF8' TEMPLATE template0;");
  EXPECT_EQ(0, r.status) << drop.output << r.output;
}

// PostgreSQL refuses to drop a database that still has sessions, so close connections to it before
// this runs; the result is ignored.
PgScratchDatabase::~PgScratchDatabase() { (void)RunPsql(EnvValue("TAVRO_PG_DB"), "DROP DATABASE IF EXISTS " + name_ + ";"); }

ToolResult PgQuery(const std::string& database, const std::string& sql) { return RunPsql(database, sql); }

}  // namespace tavro::test
