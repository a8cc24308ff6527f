// The table loop as a user runs it: templates expanded by the real SQLite3, PostgreSQL and
// MariaDB drivers, list files written with /TABLST and read back with /TF, and runs with a
// failing table in each position, with and without /NSTOP. The scripted driver shows what
// the real drivers cannot: a SQL Server catalog, and a catalog that fails half way.
// Fixture tables: tests/fixtures/<source>/40_tables.sql, tests/tables/fixtures/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/text.h"
#include "support/harness.h"
#include "tables/tables_helpers.h"

namespace tavro::test {
namespace {

constexpr const char* kOwnSqlite = "tables_sqlite";

// One ODBC configuration for the whole program: a SQLite3 database of our own made from the
// project's fixtures (always there), the real sources when they run, the scripted driver.
struct Setup {
  TempDir dir;
  OdbcConfig config{dir.path()};
  std::string error;

  Setup() {
    std::string db = dir.File("tables.db");
    for (const char* f : {"00_base.sql", "40_tables.sql"}) {
      std::string command = "sqlite3 -bail '" + db + "' < '" TAVRO_SOURCE_DIR "/tests/fixtures/sqlite/" +
                            f + "' 2>&1";
      if (std::system(command.c_str()) != 0) error = "cannot load the fixture: " + command;
    }
    config.AddSqliteDsn(kOwnSqlite, db);
    config.AddRealDsns();
    config.AddTestDsn("tables_mssql", TABLES_FIXTURES "/mssql_catalog.fixture");
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

std::vector<std::string> Connect(const RealSource& s) {
  std::vector<std::string> args = {"/D=" + s.dsn};
  if (!s.user.empty()) args.push_back("/U=" + s.user);
  if (!s.password.empty()) args.push_back("/P=" + s.password);
  return args;
}

RealSource SourceNamed(const std::string& dsn) {
  if (dsn == kOwnSqlite || dsn == "tables_mssql") return {dsn, "", ""};
  for (const RealSource& s : RealSources()) {
    if (s.dsn == dsn) return s;
  }
  ADD_FAILURE() << "no real source " << dsn;
  return {dsn, "", ""};
}

RunResult Tavro(const TempDir& cwd, const std::string& dsn, std::vector<std::string> args) {
  std::vector<std::string> all = Connect(SourceNamed(dsn));
  all.insert(all.end(), args.begin(), args.end());
  return RunTavro(cwd.path(), all, Shared().config.env());
}

std::string Lines(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += n + "\n";
  return out;
}

struct TemplateCase {
  std::string dsn;
  std::string spec;
  std::vector<std::string> progress;  // "template (count)" per template item, in order
  std::vector<std::string> names;     // the list file's names
  int status = 0;                     // of the list-only run: 1 when a template matched nothing
};

// Lists the tables of the case into a list file, checks console and file bytes, then reads
// the file back with /TF (which cannot be combined with /TABLST): the same tables export.
void CheckTemplates(const TemplateCase& c) {
  SCOPED_TRACE(c.dsn + " /T=" + c.spec);
  TempDir cwd;
  RunResult r = Tavro(cwd, c.dsn, {"/T=" + c.spec, "/TABLST=first.lst"});
  EXPECT_EQ(c.status, r.status) << r.out;
  size_t from = 0;
  for (const std::string& p : c.progress) {
    size_t at = r.out.find("\nRetrieving the list of tables (" + p + ")\n", from);
    EXPECT_NE(std::string::npos, at) << p << "\n" << r.out;
    if (at != std::string::npos) from = at + 1;
  }
  EXPECT_TRUE(Contains(r.out, "\nSaving the list of tables (first.lst)...Ok\nDisconnected from " +
                                  c.dsn + ".\nLog saved in tavro.log\n"))
      << r.out;
  EXPECT_EQ(";List of tables by template: " + c.spec + "\n;Tavro Pro 2.9.2\n;Timestamp: T\n\n" +
                Lines(c.names),
            WithoutTimestamp(ReadFile(cwd.File("first.lst")), ";"));
  // List-only mode writes nothing but the list and the log.
  EXPECT_EQ((std::vector<std::string>{"first.lst", "tavro.lock", "tavro.log"}), ListDir(cwd.path()));

  // Read back with /TF, the same tables are exported in the same order.
  RunResult back = Tavro(cwd, c.dsn, {"/TF=first.lst"});
  EXPECT_EQ(0, back.status) << back.out;
  from = back.out.find("\nReading the list of tables (first.lst)...\nExecuting query (");
  EXPECT_NE(std::string::npos, from) << back.out;
  for (const std::string& n : c.names) {
    size_t at = back.out.find("\nExecuting query (" + n + ")...Ok", from);
    EXPECT_NE(std::string::npos, at) << n << "\n" << back.out;
    from = at == std::string::npos ? from : at + 1;
  }
  size_t queries = 0;
  for (size_t at = back.out.find("Executing query ("); at != std::string::npos;
       at = back.out.find("Executing query (", at + 1)) {
    ++queries;
  }
  EXPECT_EQ(c.names.size(), queries) << back.out;
}

TEST(TableTemplates, SqliteNamesComeBareAndViewsAreLeftOut) {
  ASSERT_EQ("", Shared().error);
  const TemplateCase cases[] = {
      {kOwnSqlite, "tl_*", {"template tl_%)...Ok (3 tables"}, {"tl_alpha", "tl_beta", "tl_gamma"}},
      // Template names are upper-cased for the catalog; an item with % keeps its *.
      {kOwnSqlite,
       "people,TL_B*, tl_g%,tl_*%",
       {"template TL_B%)...Ok (1 tables", "template tl_g%)...Ok (1 tables",
        "template tl_*%)...Ok (0 tables"},
       {"people", "tl_beta", "tl_gamma"},
       1},
  };
  for (const TemplateCase& c : cases) CheckTemplates(c);
}

TEST(TableTemplates, PostgresAndMariaDbNameTheOwner) {
  REQUIRE_REAL_SOURCES();
  const std::string db = EnvValue("TAVRO_MARIA_DB");
  const TemplateCase cases[] = {
      {kPgDsn, "tl_*", {"template tl_%)...Ok (3 tables"},
       {"public.tl_alpha", "public.tl_beta", "public.tl_gamma"}},
      {kPgDsn, "tl_schema.*,public.tl_b*",
       {"template tl_schema.%)...Ok (1 tables", "template public.tl_b%)...Ok (1 tables"},
       {"tl_schema.tl_delta", "public.tl_beta"}},
      // The database is the owner: passed as the catalog, read back from TABLE_CAT.
      {kMariaDsn, db + ".tl_*", {"template " + db + ".tl_%)...Ok (3 tables"},
       {db + ".tl_alpha", db + ".tl_beta", db + ".tl_gamma"}},
      // Without an owner the driver lists every database.
      {kMariaDsn, "tavro_tl.*,tl_b*",
       {"template tavro_tl.%)...Ok (1 tables", "template tl_b%)...Ok (1 tables"},
       {"tavro_tl.tl_delta", db + ".tl_beta"}},
  };
  for (const TemplateCase& c : cases) CheckTemplates(c);
}

// A template leaves out the DBMS's own schemas (the server's users and their password hashes
// among them) unless it names such a schema itself.
TEST(TableTemplates, SystemSchemasOnlyWhenTheTemplateNamesThem) {
  REQUIRE_REAL_SOURCES();
  struct Case {
    std::string dsn;
    std::string spec;
    bool systemWanted;  // every listed table is in the named system schema
  };
  const Case cases[] = {
      {kMariaDsn, "%", false}, {kMariaDsn, "%.%", false}, {kMariaDsn, "mysql.%", true},
      {kMariaDsn, "MYSQL.user", true}, {kPgDsn, "%.%", false},
  };
  const std::vector<std::string> system = {"mysql.", "information_schema.", "performance_schema.", "sys.",
                                           "pg_catalog.", "pg_toast."};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dsn + " /T=" + c.spec);
    TempDir cwd;
    RunResult r = Tavro(cwd, c.dsn, {"/T=" + c.spec, "/TABLST=t.lst"});
    ASSERT_EQ(0, r.status) << r.out;
    const std::string list = WithoutTimestamp(ReadFile(cwd.File("t.lst")), ";");
    size_t names = 0;
    for (size_t at = list.find("\n\n") + 2; at < list.size(); at = list.find('\n', at) + 1) {
      const std::string name = ToLower(list.substr(at, list.find('\n', at) - at));
      bool inSystem = false;
      for (const std::string& schema : system) inSystem = inSystem || name.rfind(schema, 0) == 0;
      EXPECT_EQ(c.systemWanted, inSystem) << name;
      ++names;
    }
    EXPECT_LT(0u, names) << list;
  }
}

TEST(TableTemplates, PostgresAndMariaDbExportTheListedTables) {
  REQUIRE_REAL_SOURCES();
  for (const char* dsn : {kPgDsn, kMariaDsn}) {
    SCOPED_TRACE(dsn);
    TempDir cwd;
    RunResult r = Tavro(cwd, dsn, {"/T=tl_b*"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_TRUE(Contains(r.out, "Exporting rows...Ok (1 rows exported)")) << r.out;
    bool found = false;
    for (const std::string& f : ListDir(cwd.path())) {
      if (f.size() > 4 && f.compare(f.size() - 4, 4, ".txt") == 0) {
        found = true;
        EXPECT_TRUE(Contains(ReadFile(cwd.File(f)), "two")) << f;
      }
    }
    EXPECT_TRUE(found) << r.out;
  }
}

TEST(TableListFile, DrivesTheExportOfItsTables) {
  ASSERT_EQ("", Shared().error);
  TempDir cwd;
  // An editor's byte-order mark before the first line belongs to no name.
  WriteFile(cwd.File("list.lst"),
            "\xEF\xBB\xBF;List of tables by template: x\r\n;comment\r\n\r\n   people\r\ndept\r\n");
  RunResult r = Tavro(cwd, kOwnSqlite, {"/TF=list.lst"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "\nReading the list of tables (list.lst)...\nExecuting query (people)...Ok"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "\nExecuting query (dept)...Ok")) << r.out;
  EXPECT_TRUE(FileExists(cwd.File("people.txt")));
  EXPECT_TRUE(FileExists(cwd.File("dept.txt")));

  // A name given with /OFN is the first table's only.
  TempDir other;
  WriteFile(other.File("list.lst"), "people\ndept\n");
  RunResult named = Tavro(other, kOwnSqlite, {"/TF=list.lst", "/OFN=first"});
  EXPECT_EQ(0, named.status) << named.out;
  EXPECT_TRUE(FileExists(other.File("first.txt")));
  EXPECT_TRUE(FileExists(other.File("dept.txt")));
  EXPECT_FALSE(FileExists(other.File("people.txt")));
}

// Each table of a run starts afresh: the owner one table names is not given to the tables
// after it that name none, in the files, the DDL and the command scripts.
TEST(TableLoop, AnOwnerIsNotCarriedOverToTheNextTable) {
  ASSERT_EQ("", Shared().error);
  TempDir cwd;
  RunResult r = Tavro(cwd, kOwnSqlite, {"/T=main.tl_alpha,tl_beta", "/TARGET=ORA"});
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_TRUE(FileExists(cwd.File("main_tl_alpha.txt")));
  EXPECT_TRUE(FileExists(cwd.File("tl_beta.txt")));
  EXPECT_FALSE(FileExists(cwd.File("main_tl_beta.txt")));
  EXPECT_TRUE(Contains(ReadFile(cwd.File("main_tl_alpha_ddl.sql")), "CREATE TABLE MAIN.tl_alpha"));
  const std::string beta = ReadFile(cwd.File("tl_beta_ddl.sql"));
  EXPECT_TRUE(Contains(beta, "CREATE TABLE tl_beta")) << beta;
  EXPECT_FALSE(Contains(beta, "MAIN.")) << beta;
  const std::string control = ReadFile(cwd.File("tl_beta.ctl"));
  EXPECT_TRUE(Contains(control, "INTO TABLE tl_beta")) << control;
  EXPECT_FALSE(Contains(control, "MAIN.")) << control;
}

// Three tables, the failing one in every position, with and without /NSTOP.
TEST(TableLoop, ExitStatusClosingLineAndFilesForAFailingTable) {
  ASSERT_EQ("", Shared().error);
  const std::string kFailure = "\nExecuting query (nosuch)...Failed\n\nError: ";
  const std::string kViews = "\nExtracting of view definitions (template v)...Ok (0 views)";
  struct Case {
    const char* tables;
    bool nonStop;
    int status;
    bool logSaved;
    std::vector<std::string> processed;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      // The view name v matches nothing: all tables done, but the run ends with 1.
      {"people,dept,tl_alpha", false, 1, true, {"people", "dept", "tl_alpha"}, {"people", "dept", "tl_alpha"}},
      {"nosuch,people,dept", false, 255, true, {"nosuch"}, {}},
      {"people,nosuch,dept", false, 255, true, {"people", "nosuch"}, {"people"}},
      {"people,dept,nosuch", false, 255, true, {"people", "dept", "nosuch"}, {"people", "dept"}},
      {"nosuch,people,dept", true, 1, false, {"nosuch", "people", "dept"}, {"people", "dept"}},
      {"people,nosuch,dept", true, 1, false, {"people", "nosuch", "dept"}, {"people", "dept"}},
      {"people,dept,nosuch", true, 255, true, {"people", "dept", "nosuch"}, {"people", "dept"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tables) + (c.nonStop ? " /NSTOP" : ""));
    TempDir cwd;
    std::vector<std::string> args = {std::string("/T=") + c.tables, "/V=v"};
    if (c.nonStop) args.push_back("/NSTOP");
    RunResult r = Tavro(cwd, kOwnSqlite, args);
    EXPECT_EQ(c.status, r.status) << r.out;
    for (const char* t : {"people", "dept", "tl_alpha", "nosuch"}) {
      bool want = false;
      for (const std::string& p : c.processed) want = want || p == t;
      EXPECT_EQ(want, Contains(r.out, std::string("\nExecuting query (") + t + ")...")) << t << "\n" << r.out;
      bool wantFile = false;
      for (const std::string& f : c.files) wantFile = wantFile || f == t;
      EXPECT_EQ(wantFile, FileExists(cwd.File(std::string(t) + ".txt"))) << t;
    }
    bool failed = c.processed.size() != c.files.size();
    EXPECT_EQ(failed, Contains(r.out, kFailure)) << r.out;
    // Views are extracted only when the tables ended without failure.
    bool viewsRun = c.status != 255;
    EXPECT_EQ(viewsRun, Contains(r.out, kViews)) << r.out;
    const std::string closing = "\nDisconnected from " + std::string(kOwnSqlite) + ".\n";
    EXPECT_TRUE(Contains(r.out, closing + (c.logSaved ? "Log saved in tavro.log\n" : ""))) << r.out;
    EXPECT_EQ(c.logSaved, Contains(r.out, "Log saved in")) << r.out;
    // The log is complete on disk whether the run closed it or the destructor did.
    std::string log = ReadFile(cwd.File("tavro.log"));
    EXPECT_EQ(log.size() - closing.size(), log.rfind(closing)) << log;
    EXPECT_EQ(failed, Contains(log, kFailure)) << log;
    EXPECT_EQ(viewsRun, Contains(log, kViews)) << log;
    EXPECT_FALSE(Contains(log, "Log saved in")) << log;
  }
}

// A catalog name that holds a line break stays one line of the list, so that reading the
// list back never selects the tables named by its pieces.
TEST(TableListFile, ANameWithALineBreakStaysOneEntry) {
  TempDir dir;
  OdbcConfig config(dir.path());
  const std::string db = dir.File("breaks.db");
  config.AddSqliteDsn("breaks_sqlite", db);
  {
    OdbcSession s(config, "breaks_sqlite");
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.Execute("create table \"two\nlines\" (id integer)")) << s.error();
    ASSERT_TRUE(s.Execute("create table lines (id integer)")) << s.error();
  }
  RunResult r = RunTavro(dir.path(), {"/D=breaks_sqlite", "/T=two%", "/TABLST"}, config.env());
  EXPECT_EQ(0, r.status) << r.out;
  const std::string list = ReadFile(dir.File("tavro.lst"));
  const std::string last = "\n\ntwo lines\n";
  EXPECT_EQ(list.size() - last.size(), list.rfind(last)) << list;
}

// Catalog names longer than 127 bytes are read whole: two SQLite3 tables that share their
// first 127 characters export their own rows each, and a MariaDB name of 45 CJK characters
// (135 bytes) selects its table. A name longer than any buffer fails its table, naming why.
TEST(TableTemplates, LongNamesAreReadWholeOrFailTheirTable) {
  TempDir dir;
  OdbcConfig config(dir.path());
  const std::string db = dir.File("long.db");
  config.AddSqliteDsn("long_sqlite", db);
  const std::string shared(127, 'l');
  const std::string first = shared + "_first_of_two";
  const std::string second = shared + "_second_of_two";
  {
    OdbcSession s(config, "long_sqlite");
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.ExecuteAll({"create table " + first + " (id integer)", "insert into " + first + " values (1)",
                              "create table " + second + " (id integer)", "insert into " + second + " values (2)"}))
        << s.error();
  }
  RunResult r = RunTavro(dir.path(), {"/D=long_sqlite", "/T=l%", "/DIR=out"}, config.env());
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("Ok (2 tables)")) << r.out;
  EXPECT_EQ("1\r\n", ReadFile(dir.File("out/" + first + ".txt")));
  EXPECT_EQ("2\r\n", ReadFile(dir.File("out/" + second + ".txt")));

  {
    OdbcSession s(config, "long_sqlite");
    ASSERT_TRUE(s.Execute("create table " + std::string(1100, 'm') + " (id integer)")) << s.error();
  }
  r = RunTavro(dir.path(), {"/D=long_sqlite", "/T=m%", "/DIR=out2"}, config.env());
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_NE(std::string::npos,
            r.out.find("...Ok (1 tables)\nExecuting query (" + std::string(1024, 'm') + "...)...Failed\n\n"
                       "Error: The catalog holds a table name longer than 1024 bytes, which cannot be read whole: " +
                       std::string(60, 'm') + "...\n"))
      << r.out;
  EXPECT_TRUE(ListDir(dir.File("out2")).size() <= 2u) << r.out;  // the lock file and the log at most

  REQUIRE_REAL_SOURCES();
  ASSERT_TRUE(config.AddRealDsns());
  RealSource maria = SourceNamed(kMariaDsn);
  std::string cjk;
  for (int i = 0; i < 45; ++i) cjk += "\xE5\x90\x8D";
  const std::string table = "`" + cjk + "`";
  {
    OdbcSession s(config, maria);
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.ExecuteAll({"drop table if exists " + table, "create table " + table + " (id integer)",
                              "insert into " + table + " values (45)"}))
        << s.error();
  }
  std::vector<std::string> args = Connect(maria);
  for (const char* a : {"/T=tavro_test.%\xE5\x90\x8D", "/DIR=out3", "/TARGET=MYSQL"}) args.push_back(a);
  r = RunTavro(dir.path(), args, config.env());
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("Invalid utf8mb4")) << r.out;
  EXPECT_EQ("45\r\n", ReadFile(dir.File("out3/tavro_test_" + cjk + ".txt"))) << r.out;
  OdbcSession s(config, maria);
  EXPECT_TRUE(s.Execute("drop table " + table)) << s.error();
}

TEST(TableListFile, ACreationFailureFailsEachTable) {
  ASSERT_EQ("", Shared().error);
  const std::string kFailure =
      "\nSaving the list of tables (nodir\\x.lst)...Failed\n\nError: Creating the table list "
      "file\nOS Error: No such file or directory\nnodir\\x.lst\n";
  for (bool nonStop : {false, true}) {
    SCOPED_TRACE(nonStop ? "/NSTOP" : "");
    TempDir cwd;
    std::vector<std::string> args = {"/T=people,dept", "/TABLST=nodir\\x.lst", "/V=v"};
    if (nonStop) args.push_back("/NSTOP");
    RunResult r = Tavro(cwd, kOwnSqlite, args);
    // Under /NSTOP the next table tries again and fails too: the last table decides.
    EXPECT_EQ(255, r.status) << r.out;
    size_t first = r.out.find(kFailure);
    EXPECT_NE(std::string::npos, first) << r.out;
    EXPECT_EQ(nonStop, r.out.find(kFailure, first + 1) != std::string::npos) << r.out;
    EXPECT_FALSE(Contains(r.out, "Extracting of view definitions")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Log saved in tavro.log\n")) << r.out;
    EXPECT_EQ((std::vector<std::string>{"tavro.lock", "tavro.log"}), ListDir(cwd.path()));
  }
}

TEST(TableListFile, AListThatCannotBeWrittenOutFailsTheRun) {
  ASSERT_EQ("", Shared().error);
  TempDir cwd;
  RunResult r = Tavro(cwd, kOwnSqlite, {"/T=people", "/TABLST=\"/dev/full\""});
  EXPECT_TRUE(Contains(r.out, "\nSaving the list of tables (/dev/full)...Failed\n\nError: Writing the "
                              "table list file\nOS Error: No space left on device\n/dev/full\n"))
      << r.out;
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "Log saved in tavro.log\n")) << r.out;
}

// SQL Server catalog rows through the scripted driver (list-only, so nothing is exported).
TEST(TableTemplates, SqlServerCatalogRowsAndFailures) {
  struct Case {
    const char* spec;
    int status;
    std::string console;  // expected part of the console
    bool listWritten;
    std::string names;
  };
  const Case cases[] = {
      // dbo.dtproperties is neither listed nor counted; rows without an owner give bare names.
      // The view name v matches nothing there: the run ends with 1.
      {"dbo.*", 1, "\nRetrieving the list of tables (template dbo.%)...Ok (4 tables)\nSaving", true,
       "dbo.Orders\nLoose\nBlank\ndbo.Items\n"},
      // A fetch failing half way: the driver's own text, no table of the run is processed,
      // and the run fails (the views are still extracted).
      {"first,bad.*,last", 255,
       "\nRetrieving the list of tables (template bad.%)...Failed\n\nError: the catalog "
       "connection was lost\n\nExtracting of view definitions (template v)...Ok (0 views)\n",
       false, ""},
      {"gone*", 255,
       "\nRetrieving the list of tables (template gone%)...Failed\n\nError: the catalog is not "
       "available\n\nExtracting",
       false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    TempDir cwd;
    RunResult r = Tavro(cwd, "tables_mssql", {std::string("/T=") + c.spec, "/TABLST", "/V=v"});
    EXPECT_EQ(c.status, r.status) << r.out;
    EXPECT_TRUE(Contains(r.out, c.console)) << r.out;
    EXPECT_TRUE(Contains(r.out, "Log saved in tavro.log\n")) << r.out;
    EXPECT_EQ(c.listWritten, FileExists(cwd.File("tavro.lst")));
    if (c.listWritten) {
      EXPECT_EQ(";List of tables by template: " + std::string(c.spec) +
                    "\n;Tavro Pro 2.9.2\n;Timestamp: T\n\n" + c.names,
                WithoutTimestamp(ReadFile(cwd.File("tavro.lst")), ";"));
    }
    EXPECT_FALSE(Contains(r.out, "Saving the list of tables") && !c.listWritten) << r.out;
  }
}

// Names of every case a source keeps: a list written by /TABLST reads back with /TF as the
// very same tables, and each exports its one row.
struct RoundTrip {
  std::string dsn;
  std::vector<std::string> setup;     // statements that make the tables (one row each)
  std::vector<std::string> teardown;  // statements that remove them again
  std::string spec;                   // the /T templates
  std::vector<std::string> names;     // the names the list holds, in order
};

void CheckRoundTrip(const RoundTrip& c) {
  SCOPED_TRACE(c.dsn + " /T=" + c.spec);
  OdbcSession s(Shared().config, SourceNamed(c.dsn));
  ASSERT_TRUE(s.ok()) << s.error();
  (void)s.ExecuteAll(c.teardown);
  ASSERT_TRUE(s.ExecuteAll(c.setup)) << s.error();
  TempDir cwd;
  RunResult list = Tavro(cwd, c.dsn, {"/T=" + c.spec, "/TABLST=names.lst"});
  EXPECT_EQ(0, list.status) << list.out;
  std::string written = ReadFile(cwd.File("names.lst"));
  EXPECT_EQ(Lines(c.names), written.substr(written.find("\n\n") + 2));
  RunResult back = Tavro(cwd, c.dsn, {"/TF=names.lst"});
  EXPECT_EQ(0, back.status) << back.out;
  for (const std::string& n : c.names) {
    EXPECT_TRUE(Contains(back.out, "\nExecuting query (" + n + ")...Ok\nExporting rows...Ok (1 rows exported)"))
        << n << "\n" << back.out;
  }
  EXPECT_TRUE(s.ExecuteAll(c.teardown)) << s.error();
}

TEST(TableListFile, NamesOfEveryCaseReadBackExactly) {
  ASSERT_EQ("", Shared().error);
  // SQLite3: a reserved word, a dot, a quote and a blank in a name; its owner is main.
  CheckRoundTrip({kOwnSqlite,
                  {"create table \"order\" (id int)", "insert into \"order\" values (1)",
                   "create table \"rt.dot\" (id int)", "insert into \"rt.dot\" values (2)",
                   "create table \"rt q\"\"uote\" (id int)", "insert into \"rt q\"\"uote\" values (3)"},
                  {"drop table if exists \"order\"", "drop table if exists \"rt.dot\"",
                   "drop table if exists \"rt q\"\"uote\""},
                  "main.ord%,main.rt%",
                  {"order", "rt.dot", "rt q\"uote"}});
}

TEST(TableListFile, PostgresAndMariaDbNamesOfEveryCaseReadBackExactly) {
  REQUIRE_REAL_SOURCES();
  // PostgreSQL: mixed case, blanks, quotes, dots and reserved words, in a schema of mixed
  // case too; capital letters in a template find capitals.
  const std::vector<std::string> pgTables = {"\"Mixed Case\"", "\"MixedCase\"", "\"order\"", "\"q\"\"uote\"",
                                             "\"dot.ted\"", "lower_one", "\"select\""};
  RoundTrip pg{kPgDsn, {"create schema rt_names", "create schema \"RT Mixed\"",
                        "create table \"RT Mixed\".\"Inner\" (id int)", "insert into \"RT Mixed\".\"Inner\" values (1)"},
               {"drop schema if exists rt_names cascade", "drop schema if exists \"RT Mixed\" cascade"},
               "rt_names.*,RT Mixed.%",
               {}};
  for (const std::string& t : pgTables) {
    pg.setup.push_back("create table rt_names." + t + " (id int)");
    pg.setup.push_back("insert into rt_names." + t + " values (1)");
  }
  pg.names = {"rt_names.Mixed Case", "rt_names.MixedCase", "rt_names.dot.ted", "rt_names.lower_one",
              "rt_names.order",      "rt_names.q\"uote",   "rt_names.select",  "RT Mixed.Inner"};
  CheckRoundTrip(pg);

  OdbcSession s(Shared().config, SourceNamed(kPgDsn));
  ASSERT_TRUE(s.ok()) << s.error();
  (void)s.ExecuteAll(pg.teardown);
  ASSERT_TRUE(s.ExecuteAll(pg.setup)) << s.error();
  struct Case {
    std::string spec;
    int status;
    std::string progress;
  };
  const Case cases[] = {
      {"rt_names.M*", 0, "(template rt_names.M%)...Ok (2 tables)"},
      {"rt_names.Mixed C%", 0, "(template rt_names.Mixed C%)...Ok (1 tables)"},
      // Upper case that names no table as written finds the lower-case names, as always.
      {"RT_NAMES.LOWER%", 0, "(template RT_NAMES.LOWER%)...Ok (1 tables)"},
      // Upper case that finds nothing as written is tried again as before (the driver then
      // also matches lower case); a template that matches nothing ends the run with 1.
      {"rt_names.Q%", 0, "(template rt_names.Q%)...Ok (1 tables)"},
      {"rt_names.Z%", 1, "(template rt_names.Z%)...Ok (0 tables)"},
  };
  for (const Case& c : cases) {
    TempDir cwd;
    RunResult r = Tavro(cwd, kPgDsn, {"/T=" + c.spec, "/TABLST"});
    EXPECT_EQ(c.status, r.status) << r.out;
    EXPECT_TRUE(Contains(r.out, c.progress)) << r.out;
  }
  EXPECT_TRUE(s.ExecuteAll(pg.teardown)) << s.error();

  // MariaDB: the database is the owner; names keep their case, blanks and reserved words.
  const std::string db = EnvValue("TAVRO_MARIA_DB");
  CheckRoundTrip({kMariaDsn,
                  {"create table `rtn Mixed Case` (id int)", "insert into `rtn Mixed Case` values (1)",
                   "create table `rtn_order` (id int)", "insert into `rtn_order` values (1)"},
                  {"drop table if exists `rtn Mixed Case`", "drop table if exists `rtn_order`"},
                  db + ".rtn*",
                  {db + ".rtn Mixed Case", db + ".rtn_order"}});
}

}  // namespace
}  // namespace tavro::test
