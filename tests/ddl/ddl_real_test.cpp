// Table scripts from the real SQLite3, PostgreSQL and MariaDB sources: the exact bytes for
// the types their drivers report, the MySQL-target scripts run by the mysql client on the
// test MariaDB server (columns checked, the source's values stored and read back), and the
// scripts of the other targets read by a parser for their dialect.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "export/export_run.h"
#include "support/harness.h"
#include "support/sql_check.h"

namespace tavro::test {
namespace {

// The header of a generated script carries the time of the run, so two runs never give equal
// bytes. The whole line becomes a fixed "-- Timestamp: T", and the rest of the script stays exact.
// The pattern stops at the first line break, so it can't swallow the lines after it.
std::string WithoutTimestamps(const std::string& script) {
  return std::regex_replace(script, std::regex("-- Timestamp: [^\n]*\n"), "-- Timestamp: T\n");
}

// Builds the expected script around a body. The heading holds the same "T" that WithoutTimestamps
// puts in, so a generated script must go through that function before it is compared. The body
// brings its own closing parenthesis and terminator because these differ by target: ");" for most,
// ")" and GO for Sybase.
std::string TabScript(const std::string& target, const std::string& body) {
  return "-- Table creation script for the table ddl_types for " + target +
         " database\n-- Tavro Pro 2.9.2\n-- Timestamp: T\n\nCREATE TABLE ddl_types\n(\n" + body;
}

// Each test works in its own temporary directory, which holds the settings file, the DSN
// configuration and the output.
class DdlRealTest : public ::testing::Test {
 protected:
  DdlRealTest() : odbc_(dir_.path()) {
    odbc_.AddRealDsns();
    // With this setting the table statements land in a _tab.sql file, the name that Script
    // returns. A test that overwrites tavro.ini has to look for the file under the name its own
    // settings give.
    WriteFile(dir_.File("tavro.ini"), "[ddl]\nonefile_for_ddl=NO\n");
  }

  // The table script of ddl_types from the source for the target (in a directory of its own).
  std::string Script(const RealSource& source, const std::string& target) {
    // The table is ddl_types for every source and target, so the script's file name is always the
    // same. A directory for each pair keeps a later run from overwriting an earlier script.
    const std::string out = source.dsn + "_" + target;
    mkdir(dir_.File(out).c_str(), 0777);
    RunResult r = RunTavro(dir_.path(),
                           Join(ConnectArgs(source), {"/T=ddl_types", "/DDL", "/TARGET=" + target, "/DIR=" + out}),
                           odbc_.env());
    // A fatal ASSERT can't be used in a function that returns a value, so a failed run is only
    // recorded here and the path is returned all the same.
    EXPECT_EQ(0, r.status) << r.out;
    return dir_.File(out + "/ddl_types_tab.sql");
  }

  // Must stay declared before odbc_, whose constructor takes this directory's path: members are
  // initialized in the order of declaration.
  TempDir dir_;
  OdbcConfig odbc_;
};

// What one source must give for the MySQL target. When insert is empty, want is empty too, and the
// test fills both in while it runs.
struct MysqlCase {
  std::string body;     // the script after the CREATE TABLE line
  std::string columns;  // name and column_type of information_schema.columns, one a line
  std::string insert;   // statement that stores the source's row (empty: copied from the source)
  std::string select;   // the values read back
  std::string want;     // what they read as
};

// Keyed by DSN and read with at(), which throws for a missing key, so a new real source needs an
// entry here. The map is static, so references into it stay valid after the call.
const std::map<std::string, MysqlCase>& MysqlCases() {
  // The columns text is what the server reports, not what the script says: BOOLEAN reads back as
  // tinyint(1), REAL as double and INT as int(11). The precision shows in the values as well: the
  // same time reads 10:11:12.345000 from DATETIME(6) and 10:11:12.345 from DATETIME(3).
  static const std::map<std::string, MysqlCase> cases = {
      {kSqliteDsn,
       {"  id BIGINT NOT NULL,\n  big BIGINT,\n  name VARCHAR(20),\n  code VARCHAR(4),\n  amount DECIMAL(10,2),\n"
        "  ratio DOUBLE,\n  born DATETIME(6),\n  day DATE,\n  `order` BIGINT,\n  `Unit Price` VARCHAR(10),\n"
        "  memo LONGTEXT,\n  pic LONGBLOB\n);\n\n",
        "id\tbigint(20)\nbig\tbigint(20)\nname\tvarchar(20)\ncode\tvarchar(4)\namount\tdecimal(10,2)\n"
        "ratio\tdouble\nborn\tdatetime(6)\nday\tdate\norder\tbigint(20)\nUnit Price\tvarchar(10)\n"
        "memo\tlongtext\npic\tlongblob\n",
        "INSERT INTO ddl_types VALUES (1, 9000000000000000000, 'plain', 'ab', '12.5', 0.1, "
        "'2001-12-12 10:11:12.345', '2001-12-12', 3, 'x', REPEAT('m', 70000), X'DEADBEEF');",
        "SELECT big, ratio, born, LENGTH(memo), HEX(pic) FROM ddl_types",
        "9000000000000000000\t0.1\t2001-12-12 10:11:12.345000\t70000\tDEADBEEF\n"}},
      {kPgDsn,
       {"  id INT NOT NULL,\n  small SMALLINT,\n  big BIGINT,\n  name VARCHAR(20),\n  code CHAR(4),\n"
        "  amount DECIMAL(10,2),\n  ratio DOUBLE,\n  single REAL,\n  born DATETIME(3),\n  day DATE,\n"
        "  at_time TIME(6),\n  flag BOOLEAN,\n  `order` INT,\n  `Unit Price` VARCHAR(10),\n"
        "  memo LONGTEXT,\n  pic LONGBLOB\n);\n\n",
        "id\tint(11)\nsmall\tsmallint(6)\nbig\tbigint(20)\nname\tvarchar(20)\ncode\tchar(4)\n"
        "amount\tdecimal(10,2)\nratio\tdouble\nsingle\tdouble\nborn\tdatetime(3)\nday\tdate\n"
        "at_time\ttime(6)\nflag\ttinyint(1)\norder\tint(11)\nUnit Price\tvarchar(10)\nmemo\tlongtext\n"
        "pic\tlongblob\n",
        "INSERT INTO ddl_types VALUES (1, 2, 9000000000000000000, 'plain', 'ab', 12.5, 1e-300, 0.5, "
        "'2001-12-12 10:11:12.345', '2001-12-12', '10:11:12.123456', '1', 3, 'x', REPEAT('m', 70000), "
        "X'DEADBEEF');",
        "SELECT big, ratio, born, at_time, LENGTH(memo), HEX(pic) FROM ddl_types",
        "9000000000000000000\t1e-300\t2001-12-12 10:11:12.345\t10:11:12.123456\t70000\tDEADBEEF\n"}},
      {kMariaDsn,
       {"  id INT NOT NULL,\n  tiny TINYINT UNSIGNED,\n  big BIGINT UNSIGNED,\n  num INT UNSIGNED DEFAULT 7 NOT NULL,\n"
        "  name VARCHAR(20),\n  code CHAR(4),\n  amount DECIMAL(10,2),\n  ratio DOUBLE,\n  single REAL,\n"
        "  born DATETIME(3),\n  day DATE,\n  at_time TIME(2),\n  bits BIT(5),\n  `order` INT,\n"
        "  `Unit Price` VARCHAR(10),\n  memo MEDIUMTEXT,\n  raw BINARY(16),\n  vraw VARBINARY(300),\n"
        "  doc LONGTEXT,\n  pic BLOB\n);\n\n",
        "id\tint(11)\ntiny\ttinyint(3) unsigned\nbig\tbigint(20) unsigned\nnum\tint(10) unsigned\n"
        "name\tvarchar(20)\ncode\tchar(4)\namount\tdecimal(10,2)\nratio\tdouble\nsingle\tdouble\n"
        "born\tdatetime(3)\nday\tdate\nat_time\ttime(2)\nbits\tbit(5)\norder\tint(11)\nUnit Price\tvarchar(10)\n"
        "memo\tmediumtext\nraw\tbinary(16)\nvraw\tvarbinary(300)\ndoc\tlongtext\npic\tblob\n",
        "",
        "SELECT id, tiny, big, num, name, code, amount, ratio, single, born, day, at_time, `order`, "
        "`Unit Price`, memo, HEX(raw), HEX(vraw), bits + 0, doc, HEX(pic) FROM ddl_types",
        ""}},
  };
  return cases;
}

TEST_F(DdlRealTest, MysqlScriptsCreateTablesThatHoldEverySourceValue) {
  REQUIRE_REAL_SOURCES();
  for (const RealSource& source : RealSources()) {
    const MysqlCase& c = MysqlCases().at(source.dsn);
    std::string path = Script(source, "MYSQL");
    std::string script = ReadFile(path);
    // A difference in the text doesn't end the test, so the script is still run and its columns
    // are still checked.
    EXPECT_EQ(TabScript("MySQL", c.body), WithoutTimestamps(script)) << source.dsn;

    // A new database for each pass: every script creates a table of the same name, and CREATE
    // TABLE would fail on the one left by the source before.
    MariaScratchDatabase db;
    ToolResult created = RunMysqlScript(db.name(), script);
    // Fatal, because without the table none of the queries below mean anything. It also ends the
    // loop for the sources that follow.
    ASSERT_EQ(0, created.status) << source.dsn << "\n" << created.output;
    // DATABASE() keeps out tables called ddl_types in other databases of the server, such as the
    // MariaDB source's own. The order matters because the result is compared as one string.
    ToolResult columns = MysqlQuery(db.name(),
                                    "SELECT column_name, column_type FROM information_schema.columns WHERE "
                                    "table_schema = DATABASE() AND table_name = 'ddl_types' ORDER BY ordinal_position");
    EXPECT_EQ(c.columns, columns.output) << source.dsn;

    // The values the source holds are stored whole, in strict mode, and read back.
    std::string insert = c.insert;
    std::string want = c.want;
    // The MariaDB source is on the same server as the scratch database, so its rows are copied
    // with INSERT ... SELECT across databases, with no literals to write out.
    if (insert.empty()) {
      const std::string from = EnvValue("TAVRO_MARIA_DB");
      insert = "INSERT INTO ddl_types (id, tiny, big, num, name, code, amount, ratio, single, born, day, "
               "at_time, `order`, `Unit Price`, memo, raw, vraw, bits, doc, pic) SELECT id, tiny, big, num, "
               "name, code, amount, ratio, single, born, day, at_time, `order`, `Unit Price`, memo, raw, "
               "vraw, bits, doc, pic FROM " + from + ".ddl_types;";
      // The same select, pointed at the source table, gives the expected text, so both sides are
      // formatted by the same client and server.
      ToolResult sourceRows = MysqlQuery(from, std::regex_replace(c.select, std::regex(" FROM ddl_types"),
                                                                   " FROM " + from + ".ddl_types"));
      want = sourceRows.output;
      // Since want is now read from the source, an empty source table would match an empty copy.
      // This line rules that out, and pins the neighbouring columns big and num to values above
      // the signed limits of 9223372036854775807 and 2147483647.
      EXPECT_TRUE(Contains(want, "\t18000000000000000000\t4000000000\t")) << want;
    }
    // Outside strict mode the server may cut or clip a value and only warn. The mode belongs to
    // the session, so it has to be set in the same script as the insert.
    ToolResult stored = RunMysqlScript(db.name(), "SET SESSION sql_mode = 'STRICT_ALL_TABLES';\n" + insert);
    EXPECT_EQ(0, stored.status) << source.dsn << "\n" << stored.output;
    EXPECT_EQ(want, MysqlQuery(db.name(), c.select).output) << source.dsn;
  }
}

TEST_F(DdlRealTest, PostgresTypesForTheOtherTargets) {
  REQUIRE_REAL_SOURCES();
  struct Case {
    std::string target, name, body;
  };
  // The bodies differ in more than types. Oracle ends with EXIT, "day" is quoted only for DB2, and
  // SQL Server puts names in brackets where the others use double quotes. BIGINT becomes a
  // 19-digit decimal for SQL Server and Sybase.
  const std::vector<Case> cases = {
      {"ORA", "Oracle",
       "  id NUMBER(10) NOT NULL,\n  small NUMBER(5),\n  big NUMBER(19),\n  name VARCHAR2(20),\n"
       "  code CHAR(4),\n  amount NUMBER(10,2),\n  ratio NUMBER,\n  single NUMBER,\n  born DATE,\n"
       "  day DATE,\n  at_time DATE,\n  flag VARCHAR2(5),\n  \"order\" NUMBER(10),\n"
       "  \"Unit Price\" VARCHAR2(10),\n  memo CLOB,\n  pic BLOB\n);\n\nEXIT;\n\n"},
      {"DB2", "IBM DB2",
       "  id INTEGER NOT NULL,\n  small SMALLINT,\n  big BIGINT,\n  name VARCHAR(20),\n  code CHAR(4),\n"
       "  amount DECIMAL(10,2),\n  ratio DOUBLE,\n  single REAL,\n  born TIMESTAMP,\n  \"day\" DATE,\n"
       "  at_time TIME,\n  flag VARCHAR(5),\n  \"order\" INTEGER,\n  \"Unit Price\" VARCHAR(10),\n"
       "  memo LONG VARCHAR,\n  pic BLOB(2047M) NOT LOGGED\n);\n\n"},
      {"MSSQL", "Microsoft SQL Server",
       "  id INT NOT NULL,\n  small SMALLINT,\n  big DECIMAL(19,0),\n  name VARCHAR(20),\n  code CHAR(4),\n"
       "  amount DECIMAL(10,2),\n  ratio FLOAT,\n  single REAL,\n  born DATETIME,\n  day DATETIME,\n"
       "  at_time DATETIME,\n  flag VARCHAR(5),\n  [order] INT,\n  [Unit Price] VARCHAR(10),\n"
       "  memo TEXT,\n  pic IMAGE\n);\n\n"},
      {"SYBASE", "Sybase",
       "  id INT NOT NULL,\n  small SMALLINT,\n  big DECIMAL(19,0),\n  name VARCHAR(20),\n  code CHAR(4),\n"
       "  amount DECIMAL(10,2),\n  ratio FLOAT,\n  single REAL,\n  born DATETIME,\n  day DATETIME,\n"
       "  at_time DATETIME,\n  flag VARCHAR(5),\n  \"order\" INT,\n  \"Unit Price\" VARCHAR(10),\n"
       "  memo TEXT,\n  pic IMAGE\n)\nGO\n\n"},
  };
  // Relies on PostgreSQL being second in RealSources(); a change of that order breaks the expected
  // bodies.
  const RealSource pg = RealSources()[1];
  for (const Case& c : cases) {
    EXPECT_EQ(TabScript(c.name, c.body), WithoutTimestamps(ReadFile(Script(pg, c.target)))) << c.target;
  }
}

// Declared numerics and SQLite3's 64-bit INTEGER get types that hold their values, on each
// real source and target: SQLite3's decimal(8,2) keeps its precision and scale (its driver
// describes it as VARCHAR(8)), and PostgreSQL's numeric without precision takes the scale of
// its exported values (21) in the target's widest decimal, or a text type where none holds
// its 35 integer digits and 21 fraction digits. The scripts parse in their dialects.
TEST_F(DdlRealTest, DeclaredNumericsAndSqliteIntegersGetTypesThatHoldThem) {
  REQUIRE_REAL_SOURCES();
  struct Case {
    std::string dsn, target, dialect;
    // A fragment that ends in a line break fixes the whole rest of the line, so "dbl NUMBER,"
    // allows no precision. The id fragments have no ending and leave room for what follows the
    // type.
    std::vector<std::string> lines;  // column lines of CREATE TABLE rt_exact
  };
  // For num, 35 integer digits, 21 fraction digits, a sign and a decimal point make 58 characters.
  // MySQL's DECIMAL(65,21) leaves 65 - 21 = 44 integer digits, enough for the 35.
  const std::vector<Case> cases = {
      {kSqliteDsn, "ORA", "oracle", {"  id NUMBER(19)", "  dbl NUMBER,\n", "  dec NUMBER(8,2)\n"}},
      {kSqliteDsn, "DB2", "db2", {"  id BIGINT", "  dbl DOUBLE,\n", "  dec DECIMAL(8,2)\n"}},
      {kSqliteDsn, "MSSQL", "tsql", {"  id DECIMAL(19,0)", "  dbl FLOAT,\n", "  dec DECIMAL(8,2)\n"}},
      {kSqliteDsn, "SYBASE", "tsql", {"  id DECIMAL(19,0)", "  dbl FLOAT,\n", "  dec DECIMAL(8,2)\n"}},
      {kSqliteDsn, "MYSQL", "", {"  id BIGINT", "  dbl DOUBLE,\n", "  `dec` DECIMAL(8,2)\n"}},
      {kPgDsn, "ORA", "oracle", {"  num VARCHAR2(58)\n"}},
      {kPgDsn, "DB2", "db2", {"  num VARCHAR(58)\n"}},
      {kPgDsn, "MSSQL", "tsql", {"  num VARCHAR(58)\n"}},
      {kPgDsn, "SYBASE", "tsql", {"  num VARCHAR(58)\n"}},
      {kPgDsn, "MYSQL", "", {"  num DECIMAL(65,21)\n"}},
  };
  for (const RealSource& source : RealSources()) {
    for (const Case& c : cases) {
      // A source without cases in the table, such as MariaDB, passes through here without a run.
      if (c.dsn != source.dsn) continue;
      const std::string what = c.dsn + " " + c.target;
      const std::string out = "exact_" + c.dsn + "_" + c.target;
      // Unlike Script, this run has no /DDL option, so the table script must come from an ordinary
      // run.
      RunResult r = RunTavro(dir_.path(), Join(ConnectArgs(source), {"/T=rt_exact", "/TARGET=" + c.target, "/DIR=" + out}),
                             odbc_.env());
      ASSERT_EQ(0, r.status) << what << r.out;
      const std::string script = ReadFile(dir_.File(out + "/rt_exact_tab.sql"));
      // The line break put in front ties the fragment to the start of a line, so it can't match in
      // the middle of another column.
      for (const std::string& line : c.lines) EXPECT_TRUE(Contains(script, "\n" + line)) << what << " " << line << script;
      // An empty dialect stands for the MySQL target, whose script is run on the server instead of
      // being parsed.
      if (c.dialect.empty()) {
        MariaScratchDatabase db;
        ToolResult created = RunMysqlScript(db.name(), script);
        EXPECT_EQ(0, created.status) << what << created.output;
      } else {
        ToolResult parsed = ParseWithSqlfluff(c.dialect, {dir_.File(out + "/rt_exact_tab.sql")});
        EXPECT_EQ(0, parsed.status) << what << parsed.output;
      }
    }
  }
}

TEST_F(DdlRealTest, ScriptsForTheOtherTargetsParseInTheirDialects) {
  REQUIRE_REAL_SOURCES();
  // Replaces the fixture's settings, so the separate-files option is gone and the script is read
  // from _ddl.sql below. Turning on the drop statement puts it before the parser too.
  WriteFile(dir_.File("tavro.ini"), "[ddl]\ngenerate_drop_table=YES\n");
  struct Target {
    std::string option, dialect;
  };
  for (const Target& t : std::vector<Target>{{"DB2", "db2"}, {"ORA", "oracle"}, {"MSSQL", "tsql"}, {"SYBASE", "tsql"}}) {
    std::vector<std::string> files;
    for (const RealSource& source : RealSources()) {
      // Called for the run and its status check. The returned path is ignored because it names the
      // _tab.sql file, which isn't the one read here.
      Script(source, t.option);
      files.push_back(dir_.File(source.dsn + "_" + t.option + "/ddl_types_ddl.sql"));
    }
    ToolResult parsed = ParseWithSqlfluff(t.dialect, files);
    EXPECT_EQ(0, parsed.status) << t.option << "\n" << parsed.output;
  }
}

}  // namespace
}  // namespace tavro::test
