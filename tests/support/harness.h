// Helpers shared by every test area: temporary directories and files, running the built
// tavro executable as a user would, private ODBC configuration files (never /etc), and
// access to the real test sources that scripts/test-env.sh starts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tavro::test {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// ---------------------------------------------------------------- files

// A fresh directory /tmp/tavro-test-XXXXXX, removed with everything in it by the
// destructor. A directory that cannot be made fails the current test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The whole file as bytes; "" and a test failure when it cannot be read.
std::string ReadFile(const std::string& path);
// Creates or truncates the file and writes the bytes; a failure fails the test.
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// The names in a directory (no "." or ".."), sorted; empty when it cannot be read.
std::vector<std::string> ListDir(const std::string& path);

// ---------------------------------------------------------------- running tavro

// Path of the built tavro executable.
std::string TavroExe();

// How long RunTavro lets the program run before killing it and failing the test.
inline constexpr int kRunTimeoutSeconds = 60;

struct RunResult {
  int status = -1;        // exit status (255 for -1); -1 when it did not exit normally
  std::string out;        // standard output and standard error, interleaved as written
  bool timedOut = false;  // killed after kRunTimeoutSeconds
};

// Runs a program (an absolute path) with the arguments in the directory cwd, as
// RunTavro does; for the native tools a test may compare with. timeoutSeconds bounds it.
RunResult RunProgram(const std::string& exe, const std::string& cwd,
                     const std::vector<std::string>& args, const KeyValues& env = {},
                     const std::string& stdinBytes = "", int timeoutSeconds = kRunTimeoutSeconds);

// Runs tavro with the arguments (argv[0] is added) in the directory cwd. The environment
// is this process's with env applied on top (for example OdbcConfig::env()). Standard
// input is /dev/null unless stdinBytes is given, in which case it is a pipe carrying
// those bytes and then closed. A run that hangs is killed after kRunTimeoutSeconds and a
// run killed by a signal (a crash) fails the test.
RunResult RunTavro(const std::string& cwd, const std::vector<std::string>& args,
                   const KeyValues& env = {}, const std::string& stdinBytes = "");

// env with the suite's preload library (its path: library) added so that the n-th write to
// a file under the absolute directory dir fails with ENOSPC, as on a full disk. Files are
// written aside and renamed into place, so a link to /dev/full at a final name no longer
// stands for a full disk.
KeyValues FullDiskEnv(KeyValues env, const std::string& library, const std::string& dir, long n = 1);

// Sets environment variables of this process for its lifetime and restores the previous
// values (or their absence) in the destructor. For tests that call ODBC in process.
class ScopedEnv {
 public:
  explicit ScopedEnv(const KeyValues& vars);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  struct Saved {
    std::string name;
    bool had = false;
    std::string value;
  };
  std::vector<Saved> saved_;
};

// ---------------------------------------------------------------- ODBC configuration

// Driver names registered in every private odbcinst.ini.
inline constexpr const char* kSqliteDriver = "SQLite3";
inline constexpr const char* kPgDriver = "PostgreSQL";  // psqlODBC, ANSI
inline constexpr const char* kMariaDriver = "MariaDB";
inline constexpr const char* kTestDriver = "TavroTest";  // the project's scripted driver

// Data source names of the real test sources (AddRealDsns).
inline constexpr const char* kSqliteDsn = "tavro_sqlite";
inline constexpr const char* kPgDsn = "tavro_pg";
inline constexpr const char* kMariaDsn = "tavro_maria";

// A private odbcinst.ini (the four drivers, Pooling=No) and odbc.ini in a directory.
// The files are rewritten on every change, so a test may add data sources at any time.
// Point a child process at them with env() (RunTavro).
//
// In process, unixODBC reads ODBCSYSINI once and keeps that directory for the life of the
// process, while ODBCINI is read at every connect. So a test that connects in process
// (OdbcSession does this itself) uses ScopedEnv(config.inProcessEnv()): the drivers come
// from one directory shared by the whole process, the data sources from this config.
// unixODBC also caches every key it has read in process by data source and key name,
// whatever file it came from: in process, give each data source a name of its own and
// never give a name other keys. (A child process such as RunTavro starts afresh.)
class OdbcConfig {
 public:
  // Writes dir/odbcinst.ini and an empty dir/odbc.ini; dir must exist.
  explicit OdbcConfig(std::string dir);

  const std::string& dir() const { return dir_; }
  std::string odbcIni() const { return dir_ + "/odbc.ini"; }
  std::string odbcinstIni() const { return dir_ + "/odbcinst.ini"; }

  // Adds (or replaces) a data source with its keys in order; Driver is one of the keys.
  void AddDsn(const std::string& name, const KeyValues& keys);
  // A SQLite3 data source on a database file, with StepAPI=1 (rows are streamed).
  void AddSqliteDsn(const std::string& name, const std::string& dbPath);
  // A data source of the scripted test driver playing the given fixture file.
  void AddTestDsn(const std::string& name, const std::string& fixturePath);
  // Adds tavro_sqlite, tavro_pg and tavro_maria from the TAVRO_* variables that
  // scripts/test-env.sh exports, with the settings that stream rows (psqlODBC
  // UseDeclareFetch=1 and Fetch=10000, SQLite3 StepAPI=1). Returns false, adding
  // nothing, when the variables are missing.
  bool AddRealDsns();

  // ODBCSYSINI and ODBCINI pointing at this directory's files (for a child process).
  KeyValues env() const;
  // ODBCSYSINI at the process's shared driver directory, ODBCINI at this odbc.ini.
  KeyValues inProcessEnv() const;

 private:
  void WriteSources() const;

  std::string dir_;
  std::vector<std::pair<std::string, KeyValues>> sources_;
};

// ---------------------------------------------------------------- real sources

// One real test source as a user connects to it.
struct RealSource {
  std::string dsn;       // tavro_sqlite, tavro_pg or tavro_maria
  std::string user;      // "" for SQLite3
  std::string password;  // "" for SQLite3
};

// True when the TAVRO_* variables of every real source are set.
bool RealSourcesAvailable();
// True when TAVRO_REQUIRE_SOURCES=1: missing sources fail tests instead of skipping them.
bool RealSourcesRequired();
// The three real sources with their credentials (values from the TAVRO_* variables).
std::vector<RealSource> RealSources();
// The value of an environment variable, "" when unset.
std::string EnvValue(const char* name);
// Makes the private home directory `home` whose ~/.my.cnf (mode 0600) leads the mysql client
// to the test MariaDB server, as a user's own does; returns `home` for the HOME variable.
std::string MakeMariaClientHome(const std::string& home);

// Skips the current test when the real sources are not running, or fails it when
// TAVRO_REQUIRE_SOURCES=1. Use at the top of a TEST body (it returns from it).
#define REQUIRE_REAL_SOURCES()                                                         \
  do {                                                                                 \
    if (!::tavro::test::RealSourcesAvailable()) {                                      \
      if (::tavro::test::RealSourcesRequired()) {                                      \
        FAIL() << "real test sources required (TAVRO_REQUIRE_SOURCES=1) but the "      \
                  "TAVRO_* variables are not set; run scripts/test-env.sh start DIR "  \
                  "and source DIR/env.sh";                                             \
      }                                                                                \
      GTEST_SKIP() << "real test sources not running (scripts/test-env.sh start DIR, " \
                      "then source DIR/env.sh)";                                       \
    }                                                                                  \
  } while (0)

// ---------------------------------------------------------------- plain ODBC access

// A direct ODBC connection for preparing and checking data in a test, independent of the
// system's own code. Connects in the constructor with the configuration's files; check
// ok() and error().
class OdbcSession {
 public:
  OdbcSession(const OdbcConfig& config, const std::string& dsn, const std::string& user = "",
              const std::string& password = "");
  explicit OdbcSession(const OdbcConfig& config, const RealSource& source)
      : OdbcSession(config, source.dsn, source.user, source.password) {}
  ~OdbcSession();
  OdbcSession(const OdbcSession&) = delete;
  OdbcSession& operator=(const OdbcSession&) = delete;

  bool ok() const { return dbc_ != nullptr; }
  // The driver's messages of the last failure.
  const std::string& error() const { return error_; }
  // The DBMS name the driver reports (SQL_DBMS_NAME).
  std::string DbmsName();

  // Executes one statement (results are discarded); false with error() on failure.
  bool Execute(const std::string& sql);
  // Executes each statement in order, stopping at the first failure.
  bool ExecuteAll(const std::vector<std::string>& statements);
  // Runs a query and returns its rows as text: values joined by "|", each row ended by
  // "\n", NULL written as "(null)". On failure returns "" with error() set.
  std::string Query(const std::string& sql);

 private:
  void* env_ = nullptr;  // SQLHENV
  void* dbc_ = nullptr;  // SQLHDBC
  std::string error_;
};

}  // namespace tavro::test
