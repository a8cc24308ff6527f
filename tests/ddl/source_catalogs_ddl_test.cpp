// What the PostgreSQL, MariaDB and SQLite3 sources' own catalogs give the DDL scripts (fixture
// table cat_items in tests/fixtures/<source>/70_catalog.sql): unique keys, plain checks,
// literal and current-time defaults, comments, and comment lines for what a target cannot run.
// Exact bytes for Oracle and MySQL targets; the MySQL scripts run on the test MariaDB server,
// the others go through the dialect parser.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ddl/keys_run.h"
#include "support/harness.h"
#include "support/sql_check.h"

namespace tavro::test {
namespace {

// Exports one table from a real PostgreSQL, MariaDB or SQLite3 source with a run of tavro and
// judges the two scripts it leaves, the table script (_tab.sql) and the constraint script
// (_cns.sql). Tests call Export, which runs the tool in the test's own temp dir and hands back the
// output directory; they then compare the files byte by byte, run them on MariaDB or parse them.
// The data sources and tavro.ini must be in place before Export, which SetUp sees to. The last
// test works without the fixture and reads a prepared source.
class SourceCatalogsDdl : public ::testing::Test {
 protected:
  SourceCatalogsDdl() : odbc_(dir_.path()) {}
  void SetUp() override {
    REQUIRE_REAL_SOURCES();
    ASSERT_TRUE(odbc_.AddRealDsns());
    // With NO the table and constraint scripts are separate files, so the tests can read _tab.sql
    // and _cns.sql on their own.
    WriteFile(dir_.File("tavro.ini"), "[ddl]\nonefile_for_ddl=NO\n");
  }
  // A name that is not among the real sources comes back with an empty user and password, and
  // Export then passes neither /U nor /P.
  static RealSource Source(const std::string& dsn) {
    for (const RealSource& s : RealSources()) {
      if (s.dsn == dsn) return s;
    }
    return {dsn, "", ""};
  }
  // The scripts of cat_items for the target, in out_<dsn>_<target>/.
  std::string Export(const std::string& dsn, const std::string& table, const std::string& target) {
    const RealSource s = Source(dsn);
    const std::string out = "out_" + dsn + "_" + target;
    std::vector<std::string> args = {"/D=" + s.dsn, "/T=" + table, "/TARGET=" + target, "/DDL", "/DIR=" + out};
    if (!s.user.empty()) args.push_back("/U=" + s.user);
    if (!s.password.empty()) args.push_back("/P=" + s.password);
    RunResult r = RunTavro(dir_.path(), args, odbc_.env());
    // EXPECT and not ASSERT, as gtest's ASSERT macros work only in functions that return void.
    // After a failed run the caller still goes on to read the scripts.
    EXPECT_EQ(0, r.status) << dsn << " " << target << "\n" << r.out;
    return dir_.File(out) + "/";
  }

  // Stays declared before odbc_: members are built in declaration order, and odbc_ takes this
  // directory's path in the constructor.
  TempDir dir_;
  OdbcConfig odbc_;
};

// The identity, sequence and computed-column defaults become notes above CREATE TABLE, while id,
// seq and twice stay in the table as plain NUMBER(10) columns.
TEST_F(SourceCatalogsDdl, PostgresForOracle) {
  const std::string out = Export(kPgDsn, "public.cat_items", "ORA");
  // PUBLIC is a reserved word of Oracle: the owner is written in quotes, upper-cased.
  EXPECT_EQ(Header("-- Table creation script for the table \"PUBLIC\".cat_items for Oracle database") +
                "-- Default of column id not carried: GENERATED ALWAYS AS IDENTITY\n\n"
                "-- Default of column seq not carried: nextval('cat_seq'::regclass)\n\n"
                "-- Default of column twice not carried: GENERATED ALWAYS AS ((qty * 2)) STORED\n\n"
                "CREATE TABLE \"PUBLIC\".cat_items\n(\n  id NUMBER(10) NOT NULL,\n"
                "  code VARCHAR2(10) DEFAULT 'abc' NOT NULL,\n  qty NUMBER(10) DEFAULT 42,\n"
                "  price NUMBER(10,2) DEFAULT -1.5,\n  created DATE DEFAULT SYSDATE,\n"
                "  day DATE DEFAULT SYSDATE,\n  seq NUMBER(10),\n  twice NUMBER(10),\n"
                "  note CLOB DEFAULT 'it''s'\n);\n\n"
                "-- Comments\n\nCOMMENT ON TABLE \"PUBLIC\".cat_items IS\n    'Items, with ''quotes''';\n\n"
                "COMMENT ON COLUMN \"PUBLIC\".cat_items.code IS\n    'The code';\n\nEXIT;\n\n",
            Script(out + "public_cat_items_tab.sql"));
  // The check that is not carried is quoted with its ::text cast, while the two carried checks
  // have no casts left. No primary key section is expected: id is an identity column here but not
  // a key.
  EXPECT_EQ(Header("-- DDL scripts for constraints and indexes for the table \"PUBLIC\".cat_items for Oracle") +
                "-- Unique constraints\n\nALTER TABLE \"PUBLIC\".cat_items ADD UNIQUE (code, qty);\n\n"
                "-- Check constraints\n\n"
                "-- Check constraint cat_items_fn_ck not carried: (length((code)::text) > 1)\n\n"
                "ALTER TABLE \"PUBLIC\".cat_items ADD CHECK (((note <> 'x') AND ((price >= ('-10')) AND "
                "(price <= (1000)))));\n\n"
                "ALTER TABLE \"PUBLIC\".cat_items ADD CHECK ((qty >= 0));\n\nEXIT;\n\n",
            Script(out + "public_cat_items_cns.sql"));
}

TEST_F(SourceCatalogsDdl, MariaDbForMysql) {
  const std::string out = Export(kMariaDsn, "cat_items", "MYSQL");
  // The current-time defaults take the precision of their DATETIME type.
  // The AUTO_INCREMENT key column is numbered again once its key stands.
  EXPECT_EQ(Header("-- Table creation script for the table cat_items for MySQL database") +
                "-- Default of column twice not carried: GENERATED ALWAYS AS (`qty` * 2)\n\n"
                "CREATE TABLE cat_items\n(\n  id INT NOT NULL,\n  code VARCHAR(10) DEFAULT 'abc' NOT NULL,\n"
                "  qty INT DEFAULT 42,\n  price DECIMAL(10,2) DEFAULT -1.50,\n"
                "  note VARCHAR(20) DEFAULT 'it''s',\n  created DATETIME DEFAULT CURRENT_TIMESTAMP,\n  day DATE DEFAULT (CURRENT_DATE),\n  twice INT\n);\n\n",
            Script(out + "cat_items_tab.sql"));
  // The order matters: MySQL takes AUTO_INCREMENT only on a column that is part of a key, so id is
  // created as plain INT, gets its primary key, and only then is modified. Unlike the Oracle
  // scripts, this one has no EXIT at its end.
  EXPECT_EQ(Header("-- DDL scripts for constraints and indexes for the table cat_items for MySQL") +
                "-- Primary key\n\nALTER TABLE cat_items ADD PRIMARY KEY (id);\n\n"
                "ALTER TABLE cat_items MODIFY id INT NOT NULL AUTO_INCREMENT;\n\n"
                "-- Unique constraints\n\nALTER TABLE cat_items ADD UNIQUE (code, qty);\n\n"
                "-- Check constraints\n\n"
                "-- Check constraint cat_items_fn_ck not carried: octet_length(`code`) > 1\n\n"
                "ALTER TABLE cat_items ADD CHECK (note <> 'x' AND price BETWEEN -10 AND 1000);\n\n"
                "ALTER TABLE cat_items ADD CHECK (qty >= 0);\n\n",
            Script(out + "cat_items_cns.sql"));
}

TEST_F(SourceCatalogsDdl, SqliteForOracle) {
  const std::string out = Export(kSqliteDsn, "cat_items", "ORA");
  // The integer columns id and qty come out as NUMBER(19), wide enough for 64 bits, where the
  // PostgreSQL export has NUMBER(10). The default lower('X') is a function call, so other is
  // created without it.
  EXPECT_EQ(Header("-- Table creation script for the table cat_items for Oracle database") +
                "-- Default of column id not carried: AUTOINCREMENT\n\n"
                "-- Default of column other not carried: lower('X')\n\n"
                "CREATE TABLE cat_items\n(\n  id NUMBER(19) NOT NULL,\n  code VARCHAR2(10) DEFAULT 'abc' NOT NULL,\n"
                "  qty NUMBER(19) DEFAULT 42,\n  price NUMBER(10,2) DEFAULT -1.5,\n  created DATE DEFAULT SYSDATE,\n"
                "  day DATE DEFAULT SYSDATE,\n  note CLOB DEFAULT 'it''s',\n  other CLOB\n);\n\nEXIT;\n\n",
            Script(out + "cat_items_tab.sql"));
  EXPECT_EQ(Header("-- DDL scripts for constraints and indexes for the table cat_items for Oracle") +
                "-- Primary key\n\nALTER TABLE cat_items ADD PRIMARY KEY (id);\n\n"
                "-- Unique constraints\n\nALTER TABLE cat_items ADD UNIQUE (code, qty);\n\nEXIT;\n\n",
            Script(out + "cat_items_cns.sql"));
}

TEST_F(SourceCatalogsDdl, MysqlScriptsRunAndKeepDefaultsAndChecks) {
  for (const char* dsn : {kPgDsn, kMariaDsn, kSqliteDsn}) {
    SCOPED_TRACE(dsn);
    const std::string out = Export(dsn, "cat_items", "MYSQL");
    // Declared inside the loop so that each source starts with a new database: all three exports
    // create a table named cat_items.
    MariaScratchDatabase db;
    for (const char* kind : {"_tab.sql", "_cns.sql"}) {
      ToolResult r = RunMysqlScript(db.name(), ReadFile(out + "cat_items" + kind), {"--show-warnings"});
      EXPECT_EQ(0, r.status) << kind << "\n" << r.output;
      // A statement accepted with a warning still exits with 0, so the output, where
      // --show-warnings prints them, is searched as well.
      EXPECT_FALSE(Has(r.output, "Warning")) << r.output;
    }
    // The defaults fill a row given only its key; the unique key (and, where the source has
    // them, the checks) refuse rows.
    ToolResult r = RunMysqlScript(db.name(), "INSERT INTO cat_items (id) VALUES (1);");
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ("abc\t42\tit's\n", MysqlQuery(db.name(), "SELECT code, qty, note FROM cat_items").output);
    // Key 2 is new, but the defaults fill in code 'abc' and qty 42 again, so the pair repeats row
    // 1 and only the unique key can refuse it.
    EXPECT_NE(0, RunMysqlScript(db.name(), "INSERT INTO cat_items (id) VALUES (2);").status);
    if (std::string(dsn) != kSqliteDsn) {
      // Key 3 is new and the pair ('abc', -1) is not in the table, so the refusal has to come from
      // the check qty >= 0.
      EXPECT_NE(0, RunMysqlScript(db.name(), "INSERT INTO cat_items (id, qty) VALUES (3, -1);").status);
    }
  }
}

// PostgreSQL keeps "IN (...)" as "= ANY (ARRAY[...])" and "NOT IN (...)" as "<> ALL (...)": a
// list of literals is an IN list again, and the MySQL target refuses what the source refused;
// an array of anything else stays a note.
TEST_F(SourceCatalogsDdl, PostgresInListsArriveAsInLists) {
  // The process id keeps parallel test runs on one server from using the same table.
  const std::string table = "cat_in_" + std::to_string(getpid());
  {
    // Declared before the session and so destroyed after it: the environment stays set until the
    // session is gone. The block ends both before Export starts tavro with an environment of its
    // own.
    ScopedEnv env(odbc_.inProcessEnv());
    OdbcSession s(odbc_, Source(kPgDsn));
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.ExecuteAll({"drop table if exists " + table,
                              "create table " + table + " (id integer primary key, "
                              "status varchar(10) constraint " + table + "_st check (status in ('a', 'it''s')), "
                              "n numeric constraint " + table + "_n check (n not in (1, -2.5)), "
                              "t text constraint " + table + "_t check (t = any (array[lower('A'), 'b'])))"}))
        << s.error();
  }
  const std::string out = Export(kPgDsn, table, "MYSQL");
  const std::string cns = ReadFile(out + table + "_cns.sql");
  EXPECT_TRUE(Has(cns, "ADD CHECK (((status) IN ('a', 'it''s')));\n")) << cns;
  // The negative number arrives as a quoted literal, '-2.5'; the refused row 3 below shows that
  // MariaDB still compares it with n as a number.
  EXPECT_TRUE(Has(cns, "ADD CHECK ((n NOT IN ((1), '-2.5')));\n")) << cns;
  EXPECT_TRUE(Has(cns, "-- Check constraint " + table + "_t not carried: ")) << cns;
  MariaScratchDatabase db;
  for (const char* kind : {"_tab.sql", "_cns.sql"}) {
    ToolResult r = RunMysqlScript(db.name(), ReadFile(out + table + kind), {"--show-warnings"});
    ASSERT_EQ(0, r.status) << kind << "\n" << r.output;
  }
  // The value 'x' breaks the source's check on t, yet the row goes in, because that check arrived
  // only as a note.
  EXPECT_EQ(0, RunMysqlScript(db.name(), "INSERT INTO " + table + " VALUES (1, 'it''s', 3, 'x');").status);
  EXPECT_NE(0, RunMysqlScript(db.name(), "INSERT INTO " + table + " VALUES (2, 'c', 3, 'x');").status);
  EXPECT_NE(0, RunMysqlScript(db.name(), "INSERT INTO " + table + " VALUES (3, 'a', -2.5, 'x');").status);
  {
    ScopedEnv env(odbc_.inProcessEnv());
    OdbcSession s(odbc_, Source(kPgDsn));
    EXPECT_TRUE(s.Execute("drop table " + table)) << s.error();
  }
}

TEST_F(SourceCatalogsDdl, OtherTargetsParseInTheirDialects) {
  const struct {
    const char* target;
    const char* dialect;
  } targets[] = {{"ORA", "oracle"}, {"MSSQL", "tsql"}, {"SYBASE", "tsql"}, {"DB2", "db2"}};
  for (const auto& t : targets) {
    // Filled anew for each target and parsed in one call, since all files of a call share one
    // dialect.
    std::vector<std::string> files;
    for (const char* dsn : {kPgDsn, kMariaDsn, kSqliteDsn}) {
      const std::string out = Export(dsn, "cat_items", t.target);
      for (const char* kind : {"_tab.sql", "_cns.sql"}) files.push_back(out + "cat_items" + kind);
    }
    ToolResult r = ParseWithSqlfluff(t.dialect, files);
    EXPECT_EQ(0, r.status) << t.target << "\n" << r.output;
  }
}

}  // namespace
}  // namespace tavro::test

namespace tavro::test {
namespace {

// Catalog queries that fail (no privilege, no such catalog view) leave their parts out, the
// table is Ok, and with /TRACE the log names each query that failed.
TEST(SourceCatalogsDdlFailures, FailedQueriesAreTracedAndLeaveTheirPartsOut) {
  TempDir dir;
  OdbcConfig odbc(dir.path());
  odbc.AddTestDsn("pg_denied", std::string(TAVRO_DDL_FIXTURES) + "/postgres_denied.fixture");
  WriteFile(dir.File("tavro.ini"), "[ddl]\nonefile_for_ddl=NO\n");
  RunResult r = RunTavro(dir.path(), {"/D=pg_denied", "/T=ITEMS", "/TARGET=ORA", "/TRACE", "/DIR=out"}, odbc.env());
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_TRUE(Has(r.out, "Generating DDL...Ok")) << r.out;
  const std::string log = ReadFile(dir.File("out/tavro.log"));
  for (const char* query : {"QueryColumnDefaults", "QueryComments", "QueryUniqueKeys", "QueryCheckConstraints"}) {
    // The leading newline makes sure the message starts a line of the log. Only the fixed part is
    // compared, not the error text after it.
    EXPECT_TRUE(Has(log, std::string("\nCatalog query ") + query + " failed: ")) << query << "\n" << log;
  }
  EXPECT_EQ(Header("-- Table creation script for the table ITEMS for Oracle database") +
                "CREATE TABLE ITEMS\n(\n  id NUMBER(10) NOT NULL,\n  name VARCHAR2(20)\n);\n\nEXIT;\n\n",
            Script(dir.File("out/items_tab.sql")));
  // With no key, unique constraint or check found, no constraint script is written at all, not
  // even an empty one.
  EXPECT_FALSE(FileExists(dir.File("out/items_cns.sql")));
  // Unlike Export, this run passes no /DDL, and the table's data is written too; the failed
  // catalog queries do not hold it back.
  EXPECT_EQ("1,a\r\n", ReadFile(dir.File("out/items.txt")));
}

}  // namespace
}  // namespace tavro::test
