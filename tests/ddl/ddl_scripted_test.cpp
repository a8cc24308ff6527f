// The table scripts from sources only the scripted driver can play (DB2, Oracle, SQL
// Server): the script files of both modes, the exact bytes for every target with
// defaults, comments, reserved words, tablespaces, GO and EXIT, the failure paths, and a
// dialect parser's reading of every script.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "export/export_run.h"
#include "support/harness.h"
#include "support/sql_check.h"

namespace tavro::test {
namespace {

// Rows are answered by statement text, so a changed query in the exporter needs the same change
// here. The default rows hold the awkward cases: trailing blank and line break ("sysdate \n"), a
// 4000-character value, a trailing SQL comment, a column the table lacks (GONE), a NULL name, a
// NULL and a blank default. The table's own comment arrives as the row whose name is NULL. The
// bare EMP statement has no dictionary statements of its own, because the login scott leads to
// those for owner SCOTT.
const char* const kOracleFixture = R"FIX(
dbms_name Oracle
dbms_version 19.00.0000

statement select * from SCOTT.EMP
column EMPNO type=SQL_DECIMAL size=4 digits=0 nullable=0
column ENAME type=SQL_VARCHAR size=10
column DATE type=SQL_TIMESTAMP size=19 nullable=0
column "Unit Price" type=SQL_DECIMAL size=7 digits=2
column select type=SQL_VARCHAR size=5
column NOTE type=SQL_LONGVARCHAR size=5000

statement select column_name, data_default from all_tab_columns where data_default is not null and table_name='EMP' and owner='SCOTT'
column COLUMN_NAME type=SQL_VARCHAR size=128
column DATA_DEFAULT type=SQL_LONGVARCHAR size=32000
row "DATE", "sysdate \n"
row "ENAME", "'O''Neil'"
row "Unit Price", "0"
row "NOTE", repeat("x", 4000)
row "select", "'a' -- the letter"
row "GONE", "1"
row NULL, "2"
row "EMPNO", NULL
row "EMPNO", "  "

statement select NULL, comments from all_tab_comments where comments is not null and table_name='EMP' and owner='SCOTT' union all select column_name, comments from all_col_comments where comments is not null and table_name='EMP' and owner='SCOTT'
column NAME type=SQL_VARCHAR size=128
column COMMENTS type=SQL_VARCHAR size=4000
row NULL, "Staff's table"
row "DATE", "Hired on"
row "Unit Price", "it's \"priced\"\nper unit"
row "GONE", "never"
row "ENAME", NULL

statement select * from EMP
column EMPNO type=SQL_DECIMAL size=4 digits=0 nullable=0
column ENAME type=SQL_VARCHAR size=10

statement select * from SCOTT.WIDE
column A type=SQL_VARCHAR size=4000
column B type=SQL_VARCHAR size=4000
column C type=SQL_VARCHAR size=4000
column D type=SQL_VARCHAR size=4000
column E type=SQL_VARCHAR size=4000
column F type=SQL_WVARCHAR size=2000
)FIX";

// ADM.ORDERS carries a keyword default, a literal with a line break inside and a column comment,
// but no table comment. ADM.PLAIN has no large object and no dictionary rows, so its expected
// script has neither defaults nor comments.
const char* const kDb2Fixture = R"FIX(
dbms_name DB2/LINUXX8664
dbms_version 11.05.0900

statement select * from ADM.ORDERS
column ID type=SQL_INTEGER size=10 nullable=0
column TS type=SQL_TIMESTAMP size=26 digits=6
column KEY type=SQL_VARCHAR size=10
column DOC type=SQL_CLOB size=1048576

statement select colname, default from syscat.columns c where c.default is not null and c.default <> 'NULL' and tabname='ORDERS' and tabschema='ADM'
column COLNAME type=SQL_VARCHAR size=128
column DEFAULT type=SQL_VARCHAR size=254
row "TS", "CURRENT TIMESTAMP"
row "KEY", "'k\nk'"

statement select nullif(tabname, tabname), remarks from syscat.tables where remarks is not null and tabname='ORDERS' and tabschema='ADM' union all select colname, remarks from syscat.columns where remarks is not null and tabname='ORDERS' and tabschema='ADM'
column NAME type=SQL_VARCHAR size=128
column REMARKS type=SQL_VARCHAR size=254
row "KEY", "Order key"

statement select * from ADM.PLAIN
column ID type=SQL_INTEGER size=10 nullable=0
column AMOUNT type=SQL_DECIMAL size=9 digits=2
)FIX";

// The table is asked for as dbo.T, yet the dictionary query must name the schema as 'DBO' to find
// its rows. Defaults come wrapped in parentheses, as SQL Server stores them. NAME in dbo.T has
// nullable=2, which is ODBC's "unknown"; the expected scripts give it no NOT NULL.
const char* const kSqlServerFixture = R"FIX(
dbms_name Microsoft SQL Server
dbms_version 15.00.2000

statement select * from dbo.T
column ID type=SQL_INTEGER size=10 nullable=0
column CREATED type=SQL_TYPE_TIMESTAMP size=23 digits=3
column NAME type=SQL_VARCHAR size=10 nullable=2
column Order type=SQL_INTEGER size=10
column BIN type=SQL_BINARY size=16
column VB type=SQL_VARBINARY size=100

statement select column_name, column_default from information_schema.columns where column_default <> 'NULL' and table_name='T' and table_schema='DBO'
column COLUMN_NAME type=SQL_VARCHAR size=128
column COLUMN_DEFAULT type=SQL_VARCHAR size=4000
row "ID", "((0))"
row "CREATED", "(getdate())"
row "NAME", "('a;b')"
row "Order", "((1)+(2))"

statement select * from dbo.U
column ID type=SQL_INTEGER size=10 nullable=0
column CREATED type=SQL_TYPE_TIMESTAMP size=23 digits=3
column NAME type=SQL_WVARCHAR size=10
column PIC type=SQL_LONGVARBINARY size=2147483647

statement select column_name, column_default from information_schema.columns where column_default <> 'NULL' and table_name='U' and table_schema='DBO'
column COLUMN_NAME type=SQL_VARCHAR size=128
column COLUMN_DEFAULT type=SQL_VARCHAR size=4000
row "ID", "((0))"
row "CREATED", "(getdate())"
row "NAME", "('x')"
)FIX";

// The timestamp line of a header, which differs from run to run.
std::string WithoutTimestamps(const std::string& script) {
  // The match runs to the end of its own line and no further, so the rest of the script is still
  // compared byte for byte. A script without the line gets no placeholder and then differs from
  // what Header builds.
  return std::regex_replace(script, std::regex("-- Timestamp: [^\n]*\n"), "-- Timestamp: T\n");
}

// The first line must bring its own line break. The result holds the placeholder timestamp, so it
// can be compared with what Script returns but not with the raw file.
std::string Header(const std::string& first) { return first + "-- Tavro Pro 2.9.2\n-- Timestamp: T\n\n"; }

// GoogleTest builds a new fixture object for each test, so the directory, the data sources and
// tavro.ini do not carry over between tests. Within one test they do: settings and scripts stay in
// place from one Run to the next until something overwrites them.
class DdlScriptedTest : public ::testing::Test {
 protected:
  // The three fixture texts are written out before their data sources are registered, as the
  // driver is given file paths and not text. The DSN names ora, db2 and mssql are what the tests
  // pass to Run.
  DdlScriptedTest() : odbc_(dir_.path()) {
    WriteFile(dir_.File("ora.fixture"), kOracleFixture);
    WriteFile(dir_.File("db2.fixture"), kDb2Fixture);
    WriteFile(dir_.File("mssql.fixture"), kSqlServerFixture);
    odbc_.AddTestDsn("ora", dir_.File("ora.fixture"));
    odbc_.AddTestDsn("db2", dir_.File("db2.fixture"));
    odbc_.AddTestDsn("mssql", dir_.File("mssql.fixture"));
    // Run passes /DIR=out, so the directory has to be there before the first run. The failure test
    // relies on this too: there a subdirectory of it is what must be missing.
    mkdir(dir_.File("out").c_str(), 0777);
  }

  // Shared options come first and the test's own are appended. The user is part of the expected
  // results: with /U=scott a table given without an owner gets the defaults stored for owner
  // SCOTT.
  RunResult Run(const std::string& dsn, const std::vector<std::string>& args) {
    return RunTavro(dir_.path(), Join({"/D=" + dsn, "/U=scott", "/P=tiger", "/DIR=out", "/DDL"}, args),
                    odbc_.env());
  }
  std::string Out(const std::string& name) { return dir_.File("out/" + name); }
  // For exact comparison. Tests that feed a script to a server or parser, or search for a
  // fragment, read the raw file instead.
  std::string Script(const std::string& name) { return WithoutTimestamps(ReadFile(Out(name))); }
  // Takes the whole text of the ini file, so a test that changes one key has to repeat the others
  // it still needs. Tests that never call it run on the program's built-in settings.
  void Settings(const std::string& text) { WriteFile(dir_.File("tavro.ini"), text); }

  // Must stay declared before odbc_, whose constructor takes this directory's path; members are
  // initialised in order of declaration.
  TempDir dir_;
  OdbcConfig odbc_;
};

// One source table is written for six targets and each script compared whole. The dictionary's
// "sysdate \n" must arrive trimmed and translated: sysdate for ORA, CURRENT TIMESTAMP for DB2,
// GETDATE() for MSSQL, CURRENT_TIMESTAMP for MYSQL and PG. The defaults of NOTE, "select" and
// EMPNO, and the rows for GONE and for the NULL name, must leave no trace in any of them.
TEST_F(DdlScriptedTest, OracleSourceForEveryTarget) {
  Settings("[ddl]\nonefile_for_ddl=NO\ngenerate_drop_table=YES\n");
  struct Case {
    std::string target;
    std::string want;
  };
  // Shared by the ORA and DB2 cases. PG needs the names quoted and so spells the block out, while
  // MSSQL, SYBASE and MYSQL expect no comments at all. The apostrophe in "Staff's table" is
  // doubled to stay inside the literal.
  const std::string comments =
      "-- Comments\n\n"
      "COMMENT ON TABLE SCOTT.EMP IS\n    'Staff''s table';\n\n";
  // Quoting differs by target as well as by name: DATE is quoted for ORA, DB2 and PG but bare for
  // the other three, and "Unit Price" takes brackets for MSSQL and backticks for MYSQL. The line
  // break in its comment becomes a blank. For DB2 the size of NOTE is given in whole kilobytes
  // rounded down: 5000 / 1024 gives CLOB(4K).
  const std::vector<Case> cases = {
      {"ORA",
       Header("-- Table creation script for the table SCOTT.EMP for Oracle database\n") +
           "DROP TABLE SCOTT.EMP;\n\n"
           "CREATE TABLE SCOTT.EMP\n(\n"
           "  EMPNO NUMBER(4) NOT NULL,\n"
           "  ENAME VARCHAR2(10) DEFAULT 'O''Neil',\n"
           "  \"DATE\" DATE DEFAULT sysdate NOT NULL,\n"
           "  \"Unit Price\" NUMBER(7,2) DEFAULT 0,\n"
           "  \"select\" VARCHAR2(5),\n"
           "  NOTE CLOB\n);\n\n" +
           comments +
           "COMMENT ON COLUMN SCOTT.EMP.\"DATE\" IS\n    'Hired on';\n\n"
           "COMMENT ON COLUMN SCOTT.EMP.\"Unit Price\" IS\n    'it''s \"priced\" per unit';\n\n"
           "EXIT;\n\n"},
      {"DB2",
       Header("-- Table creation script for the table SCOTT.EMP for IBM DB2 database\n") +
           "DROP TABLE SCOTT.EMP;\n\n"
           "CREATE TABLE SCOTT.EMP\n(\n"
           "  EMPNO DECIMAL(4,0) NOT NULL,\n"
           "  ENAME VARCHAR(10) DEFAULT 'O''Neil',\n"
           "  \"DATE\" TIMESTAMP DEFAULT CURRENT TIMESTAMP NOT NULL,\n"
           "  \"Unit Price\" DECIMAL(7,2) DEFAULT 0,\n"
           "  \"select\" VARCHAR(5),\n"
           "  NOTE CLOB(4K)\n);\n\n" +
           comments +
           "COMMENT ON COLUMN SCOTT.EMP.\"DATE\" IS\n    'Hired on';\n\n"
           "COMMENT ON COLUMN SCOTT.EMP.\"Unit Price\" IS\n    'it''s \"priced\" per unit';\n\n"},
      {"MSSQL",
       Header("-- Table creation script for the table SCOTT.EMP for Microsoft SQL Server database\n") +
           "DROP TABLE SCOTT.EMP;\n\n"
           "CREATE TABLE SCOTT.EMP\n(\n"
           "  EMPNO DECIMAL(4,0) NOT NULL,\n"
           "  ENAME VARCHAR(10) DEFAULT 'O''Neil',\n"
           "  DATE DATETIME DEFAULT GETDATE() NOT NULL,\n"
           "  [Unit Price] DECIMAL(7,2) DEFAULT 0,\n"
           "  [select] VARCHAR(5),\n"
           "  NOTE TEXT\n);\n\n"},
      {"SYBASE",
       Header("-- Table creation script for the table SCOTT.EMP for Sybase database\n") +
           "DROP TABLE SCOTT.EMP\nGO\n\n"
           "CREATE TABLE SCOTT.EMP\n(\n"
           "  EMPNO DECIMAL(4,0) NOT NULL,\n"
           "  ENAME VARCHAR(10) DEFAULT 'O''Neil',\n"
           "  DATE DATETIME DEFAULT getdate() NOT NULL,\n"
           "  \"Unit Price\" DECIMAL(7,2) DEFAULT 0,\n"
           "  \"select\" VARCHAR(5),\n"
           "  NOTE TEXT\n)\nGO\n\n"},
      {"MYSQL",
       Header("-- Table creation script for the table SCOTT.EMP for MySQL database\n") +
           "DROP TABLE SCOTT.EMP;\n\n"
           "CREATE TABLE SCOTT.EMP\n(\n"
           "  EMPNO DECIMAL(4,0) NOT NULL,\n"
           "  ENAME VARCHAR(10) DEFAULT 'O''Neil',\n"
           "  DATE DATETIME DEFAULT CURRENT_TIMESTAMP NOT NULL,\n"
           "  `Unit Price` DECIMAL(7,2) DEFAULT 0,\n"
           "  `select` VARCHAR(5),\n"
           "  NOTE TEXT\n);\n\n"},
      // Names that do not fold to themselves in quotes; the owner's schema made when missing.
      {"PG",
       Header("-- Table creation script for the table \"SCOTT\".\"EMP\" for PostgreSQL database\n") +
           "DROP TABLE \"SCOTT\".\"EMP\";\n\n"
           "DO $tavro$ BEGIN\n  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = 'SCOTT') THEN\n"
           "    CREATE SCHEMA \"SCOTT\";\n  END IF;\nEND $tavro$;\n\n"
           "CREATE TABLE \"SCOTT\".\"EMP\"\n(\n"
           "  \"EMPNO\" numeric(4,0) NOT NULL,\n"
           "  \"ENAME\" varchar(10) DEFAULT 'O''Neil',\n"
           "  \"DATE\" timestamp(0) DEFAULT CURRENT_TIMESTAMP NOT NULL,\n"
           "  \"Unit Price\" numeric(7,2) DEFAULT 0,\n"
           "  \"select\" varchar(5),\n"
           "  \"NOTE\" text\n);\n\n"
           "-- Comments\n\nCOMMENT ON TABLE \"SCOTT\".\"EMP\" IS\n    'Staff''s table';\n\n"
           "COMMENT ON COLUMN \"SCOTT\".\"EMP\".\"DATE\" IS\n    'Hired on';\n\n"
           "COMMENT ON COLUMN \"SCOTT\".\"EMP\".\"Unit Price\" IS\n    'it''s \"priced\" per unit';\n\n"},
  };
  for (const Case& c : cases) {
    // The target is no part of the file name, so every pass writes scott_emp_tab.sql again and the
    // script has to be compared before the next run.
    RunResult r = Run("ora", {"/T=SCOTT.EMP", "/TARGET=" + c.target});
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nGenerating DDL...Ok")) << r.out;
    EXPECT_EQ(c.want, Script("scott_emp_tab.sql")) << c.target;
    // Without constraint or index rows there is no other script.
    EXPECT_FALSE(FileExists(Out("scott_emp_cns.sql")));
    EXPECT_FALSE(FileExists(Out("scott_emp_idx.sql")));
    EXPECT_FALSE(FileExists(Out("scott_emp_ddl.sql")));
  }
}

// Without any settings the parts go into one file, emp_ddl.sql, where the table stands under its
// own heading. The EMP statement returns two columns, so the dictionary rows for DATE and "Unit
// Price" find no column here and add nothing.
TEST_F(DdlScriptedTest, OneFileHoldsTheTableUnderItsHeadingAndEndsWithExit) {
  RunResult r = Run("ora", {"/T=EMP", "/TARGET=ORA"});
  ASSERT_EQ(0, r.status) << r.out;
  // A bare name reads the defaults of the connection's user.
  const std::string start = Header("-- DDL scripts file for the table EMP for Oracle database\n") +
                            "-- Create table statement\n\n"
                            "CREATE TABLE EMP\n(\n  EMPNO NUMBER(4) NOT NULL,\n  ENAME VARCHAR2(10) DEFAULT 'O''Neil'\n);\n\n";
  std::string script = Script("emp_ddl.sql");
  // The beginning and the end are compared, not what stands between them. "EXIT;" with its two
  // line breaks is 7 characters, hence the 7 in the next check.
  EXPECT_EQ(start, script.substr(0, start.size())) << script;
  EXPECT_EQ("EXIT;\n\n", script.substr(script.size() - 7)) << script;
  EXPECT_FALSE(FileExists(Out("emp_tab.sql")));

  // No EXIT line when the setting says NO, nor for any other target; a delimiter of its own.
  Settings("[oracle]\nsqlplus_exit_cmd=NO\n");
  // The delimiter given by /STDEL replaces the semicolon right after the closing parenthesis,
  // giving ")@". For ORA it is the setting that removes EXIT; the other three never have it.
  // SYBASE and PG are not run here.
  for (const char* target : {"ORA", "DB2", "MSSQL", "MYSQL"}) {
    r = Run("ora", {"/T=EMP", std::string("/TARGET=") + target, "/STDEL=@"});
    ASSERT_EQ(0, r.status) << r.out;
    script = ReadFile(Out("emp_ddl.sql"));
    EXPECT_FALSE(Contains(script, "EXIT")) << script;
    EXPECT_TRUE(Contains(script, "\n)@\n\n")) << script;
  }
}

TEST_F(DdlScriptedTest, Db2TablespacesAndDefaultsForEachTarget) {
  struct Case {
    std::string settings, table, target, want;
  };
  const std::string head = Header("-- Table creation script for the table ADM.ORDERS for IBM DB2 database\n");
  // A literal default holding a line break cannot stand on one line: it is named instead.
  const std::string note = "-- Default of column KEY not carried: 'k k'\n\n";
  // Ends at the closing parenthesis without a delimiter, so that a case can append its tablespace
  // clause before the semicolon. The size of DOC is a whole number of kilobytes: 1048576 / 1024
  // gives CLOB(1024K). KEY has lost its default, which the note above the statement reports with
  // the line break turned into a blank.
  const std::string columns =
      note +
      "CREATE TABLE ADM.ORDERS\n(\n"
      "  ID INTEGER NOT NULL,\n"
      "  TS TIMESTAMP DEFAULT CURRENT TIMESTAMP,\n"
      "  \"KEY\" VARCHAR(10),\n"
      "  DOC CLOB(1024K)\n)";
  const std::string comment = "-- Comments\n\nCOMMENT ON COLUMN ADM.ORDERS.\"KEY\" IS\n    'Order key';\n\n";
  // Tablespace names are written in upper case. IN starts a line of its own, but without it INDEX
  // IN follows the parenthesis on the same line. Fractional digits carry over where the type can
  // hold them: digits=6 gives DATETIME(6) with CURRENT_TIMESTAMP(6) for MYSQL and timestamp(6) for
  // PG, but a plain DATE for ORA. At 1048576 characters DOC is past the 65,535 bytes of a MySQL
  // TEXT and becomes MEDIUMTEXT.
  const std::vector<Case> cases = {
      {"[db2]\ntablespace=data\nindex_tablespace=idx\nlong_tablespace=lobs\n", "ADM.ORDERS", "DB2",
       head + columns + "\n  IN DATA INDEX IN IDX LONG IN LOBS;\n\n" + comment},
      {"[db2]\nindex_tablespace=idx\nlong_tablespace=lobs\n", "ADM.ORDERS", "DB2",
       head + columns + " INDEX IN IDX LONG IN LOBS;\n\n" + comment},
      // Without a large object no LONG IN.
      {"[db2]\ntablespace=data\nlong_tablespace=lobs\n", "ADM.PLAIN", "DB2",
       Header("-- Table creation script for the table ADM.PLAIN for IBM DB2 database\n") +
           "CREATE TABLE ADM.PLAIN\n(\n  ID INTEGER NOT NULL,\n  AMOUNT DECIMAL(9,2)\n)\n  IN DATA;\n\n"},
      {"", "ADM.ORDERS", "ORA",
       Header("-- Table creation script for the table ADM.ORDERS for Oracle database\n") + note +
           "CREATE TABLE ADM.ORDERS\n(\n  ID NUMBER(10) NOT NULL,\n  TS DATE DEFAULT SYSDATE,\n"
           "  \"KEY\" VARCHAR2(10),\n  DOC CLOB\n);\n\n"
           "-- Comments\n\nCOMMENT ON COLUMN ADM.ORDERS.\"KEY\" IS\n    'Order key';\n\nEXIT;\n\n"},
      {"", "ADM.ORDERS", "SYBASE",
       Header("-- Table creation script for the table ADM.ORDERS for Sybase database\n") + note +
           "CREATE TABLE ADM.ORDERS\n(\n  ID INT NOT NULL,\n  TS DATETIME DEFAULT getdate(),\n"
           "  \"KEY\" VARCHAR(10),\n  DOC VARCHAR(1024)\n)\nGO\n\n"},
      {"", "ADM.ORDERS", "MYSQL",
       Header("-- Table creation script for the table ADM.ORDERS for MySQL database\n") + note +
           "CREATE TABLE ADM.ORDERS\n(\n  ID INT NOT NULL,\n  TS DATETIME(6) DEFAULT CURRENT_TIMESTAMP(6),\n"
           "  `KEY` VARCHAR(10),\n  DOC MEDIUMTEXT\n);\n\n"},
      {"", "ADM.ORDERS", "PG",
       Header("-- Table creation script for the table \"ADM\".\"ORDERS\" for PostgreSQL database\n") + note +
           "DO $tavro$ BEGIN\n  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = 'ADM') THEN\n"
           "    CREATE SCHEMA \"ADM\";\n  END IF;\nEND $tavro$;\n\n"
           "CREATE TABLE \"ADM\".\"ORDERS\"\n(\n  \"ID\" integer NOT NULL,\n  \"TS\" timestamp(6) DEFAULT CURRENT_TIMESTAMP,\n"
           "  \"KEY\" varchar(10),\n  \"DOC\" text\n);\n\n"
           "-- Comments\n\nCOMMENT ON COLUMN \"ADM\".\"ORDERS\".\"KEY\" IS\n    'Order key';\n\n"},
  };
  for (const Case& c : cases) {
    // The case's text follows the [ddl] section, so it has to open with a section header of its
    // own; otherwise its keys would be read as [ddl] keys.
    Settings("[ddl]\nonefile_for_ddl=NO\n" + c.settings);
    RunResult r = Run("db2", {"/T=" + c.table, "/TARGET=" + c.target});
    ASSERT_EQ(0, r.status) << r.out;
    std::string file = c.table == "ADM.PLAIN" ? "adm_plain_tab.sql" : "adm_orders_tab.sql";
    EXPECT_EQ(c.want, Script(file)) << c.target << " " << c.settings;
  }
}

// The outer pair that SQL Server adds goes for every target: ((0)) becomes (0) and (getdate())
// becomes getdate(), which is then translated. DB2 goes on stripping while one pair encloses the
// whole value, so (0) becomes 0. But (1)+(2) stays as it is even there, since its first and last
// parentheses belong to different pairs.
TEST_F(DdlScriptedTest, SqlServerDefaultsLoseOnePairOfParenthesesAndAllForDb2) {
  Settings("[ddl]\nonefile_for_ddl=NO\n");
  struct Case {
    std::string target, want;
  };
  // MYSQL gets ((1)+(2)) with the outer pair back, because MySQL takes an expression as a default
  // only in parentheses. The semicolon inside 'a;b' must not be taken for the end of a statement.
  // For DB2 the 16 and 100 byte columns are both below one kilobyte and come out as BLOB(1K), not
  // as zero.
  const std::vector<Case> cases = {
      {"MSSQL",
       "  ID INT DEFAULT (0) NOT NULL,\n  CREATED DATETIME DEFAULT getdate(),\n"
       "  NAME VARCHAR(10) DEFAULT 'a;b',\n  [Order] INT DEFAULT (1)+(2),\n"
       "  BIN BINARY(16),\n  VB VARBINARY(100)\n);\n\n"},
      {"ORA",
       "  ID NUMBER(10) DEFAULT (0) NOT NULL,\n  CREATED DATE DEFAULT SYSDATE,\n"
       "  NAME VARCHAR2(10) DEFAULT 'a;b',\n  \"Order\" NUMBER(10) DEFAULT (1)+(2),\n  BIN BLOB,\n  VB BLOB\n);\n\n"
       "EXIT;\n\n"},
      {"DB2",
       "  ID INTEGER DEFAULT 0 NOT NULL,\n  CREATED TIMESTAMP DEFAULT CURRENT TIMESTAMP,\n"
       "  NAME VARCHAR(10) DEFAULT 'a;b',\n  \"Order\" INTEGER DEFAULT (1)+(2),\n  BIN BLOB(1K),\n  VB BLOB(1K)\n);\n\n"},
      {"SYBASE",
       "  ID INT DEFAULT (0) NOT NULL,\n  CREATED DATETIME DEFAULT getdate(),\n"
       "  NAME VARCHAR(10) DEFAULT 'a;b',\n  \"Order\" INT DEFAULT (1)+(2),\n"
       "  BIN BINARY(16),\n  VB VARBINARY(100)\n)\nGO\n\n"},
      {"MYSQL",
       "  ID INT DEFAULT (0) NOT NULL,\n  CREATED DATETIME(3) DEFAULT CURRENT_TIMESTAMP(3),\n  NAME VARCHAR(10) DEFAULT 'a;b',\n"
       "  `Order` INT DEFAULT ((1)+(2)),\n  BIN BINARY(16),\n  VB VARBINARY(100)\n);\n\n"},
      {"PG",
       "  \"ID\" integer DEFAULT (0) NOT NULL,\n  \"CREATED\" timestamp(3) DEFAULT CURRENT_TIMESTAMP,\n"
       "  \"NAME\" varchar(10) DEFAULT 'a;b',\n  \"Order\" integer DEFAULT (1)+(2),\n  \"BIN\" bytea,\n  \"VB\" bytea\n);\n\n"},
  };
  for (const Case& c : cases) {
    RunResult r = Run("mssql", {"/T=dbo.T", "/TARGET=" + c.target});
    ASSERT_EQ(0, r.status) << r.out;
    std::string script = Script("dbo_t_tab.sql");
    // The MySQL family tells databases apart by case: there the owner stays as typed, as it
    // does for PostgreSQL, which quotes the upper-case table name.
    const std::string table = c.target == "MYSQL" ? "CREATE TABLE dbo.T\n(\n"
                              : c.target == "PG"  ? "CREATE TABLE dbo.\"T\"\n(\n"
                                                  : "CREATE TABLE DBO.T\n(\n";
    // The comparison starts after the opening of CREATE TABLE and runs to the end of the file, so
    // anything added behind the statement would also show. The check for npos has to stop the
    // test, as the position is used in the next line.
    size_t body = script.find(table);
    ASSERT_NE(std::string::npos, body) << script;
    EXPECT_EQ(c.want, script.substr(body + table.size())) << c.target;
  }
}

TEST_F(DdlScriptedTest, MysqlScriptsRunOnTheMariaDbServer) {
  // FAIL returns from the test, so the skip is reached only where the real servers are not
  // required.
  if (!MariaAvailable()) {
    if (RealSourcesRequired()) FAIL() << "the test MariaDB server is not running";
    GTEST_SKIP() << "the test MariaDB server is not running";
  }
  Settings("[ddl]\nonefile_for_ddl=NO\ngenerate_drop_table=YES\n");
  const std::vector<std::pair<std::string, std::string>> tables = {
      {"ora", "SCOTT.EMP"}, {"ora", "SCOTT.WIDE"}, {"db2", "ADM.ORDERS"}, {"mssql", "dbo.T"}, {"mssql", "dbo.U"}};
  for (const auto& [dsn, table] : tables) {
    // With /EMPS the owner is expected in neither the file name nor the script: SCOTT.EMP gives
    // emp_tab.sql and a table EMP in the scratch database. That is why the lookup below goes by
    // the bare name.
    RunResult r = Run(dsn, {"/T=" + table, "/TARGET=MYSQL", "/EMPS"});
    ASSERT_EQ(0, r.status) << r.out;
    std::string name = table.substr(table.find('.') + 1);
    std::string base = name;
    for (char& ch : base) ch = static_cast<char>(tolower(ch));
    std::string script = ReadFile(Out(base + "_tab.sql"));
    // A new database for each table, so the first DROP TABLE is certain to find nothing. Error
    // 1051, unknown table, then proves that the script holds the DROP and that the server saw it.
    MariaScratchDatabase db;
    // DROP TABLE of a table that is not there yet fails; the client goes on with --force.
    ToolResult created = RunMysqlScript(db.name(), script, {"--force"});
    EXPECT_TRUE(Contains(created.output, "ERROR 1051")) << created.output;
    EXPECT_EQ("1\n", MysqlQuery(db.name(), "SELECT COUNT(*) FROM information_schema.tables WHERE "
                                           "table_schema = DATABASE() AND table_name = '" + name + "'")
                         .output)
        << table << "\n" << script << created.output;
    // Run again, now that the table exists, every statement succeeds.
    EXPECT_EQ(0, RunMysqlScript(db.name(), script).status) << table << "\n" << script;
  }
  // MySQL limits a row to 65,535 bytes. At four bytes a character, plus two for the length, A to E
  // take 16,002 each and F 8,002, together 88,012. With A as TEXT 72,010 remain, still too many;
  // with B as well 56,008 fit, so C stays VARCHAR(4000).
  EXPECT_TRUE(Contains(ReadFile(Out("wide_tab.sql")), "  A TEXT,\n  B TEXT,\n  C VARCHAR(4000),\n"));
}

// The DB2, Oracle and SQL Server tables' scripts for PostgreSQL run on the test PostgreSQL
// server, in the owner's schema they make, and a second time once the table is there.
TEST_F(DdlScriptedTest, PostgresScriptsRunOnThePostgresServer) {
  REQUIRE_REAL_SOURCES();
  Settings("[ddl]\nonefile_for_ddl=NO\ngenerate_drop_table=YES\n");
  const std::vector<std::pair<std::string, std::string>> tables = {
      {"ora", "SCOTT.EMP"}, {"ora", "SCOTT.WIDE"}, {"db2", "ADM.ORDERS"}, {"mssql", "dbo.T"}, {"mssql", "dbo.U"}};
  // One database serves all the tables, unlike in the MariaDB test. SCOTT.WIDE therefore meets the
  // schema that SCOTT.EMP made, which tests the branch of the DO block where nothing is created.
  PgScratchDatabase db;
  for (const auto& [dsn, table] : tables) {
    RunResult r = Run(dsn, {"/T=" + table, "/TARGET=PG"});
    ASSERT_EQ(0, r.status) << r.out;
    std::string base = table;
    for (char& ch : base) ch = ch == '.' ? '_' : static_cast<char>(tolower(ch));
    const std::string script = ReadFile(Out(base + "_tab.sql"));
    // DROP TABLE of a table that is not there yet fails; the rest runs.
    (void)PgQuery(db.name(), "\\set ON_ERROR_STOP off\n" + script);
    const std::string owner = table.substr(0, table.find('.'));
    const std::string name = table.substr(table.find('.') + 1);
    // Schema and table are looked up in the exact case of the list, SCOTT but dbo. An unquoted
    // upper-case name would have been folded to lower case by PostgreSQL and not be found.
    EXPECT_EQ("1\n", PgQuery(db.name(), "SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE schemaname = '" + owner +
                                            "' AND tablename = '" + name + "';")
                         .output)
        << table << "\n" << script;
    // This time errors are not waved through: with schema and table in place the DROP has to
    // succeed as well.
    ToolResult again = PgQuery(db.name(), script);
    EXPECT_EQ(0, again.status) << table << "\n" << script << again.output;
  }
}

// The query reads the same SCOTT.EMP whose defaults and comments the fixture holds, yet none of
// them may appear. The name from /OTN is put in upper case and bracketed for its blank, and the
// file name has an underscore there. The columns named in /EXC are left out.
TEST_F(DdlScriptedTest, ASelectStatementGetsTheTablePartOnly) {
  Settings("[ddl]\nonefile_for_ddl=NO\n");
  RunResult r = Run("ora", {"/S=select * from SCOTT.EMP", "/OTN=Staff List", "/EXC=NOTE,select", "/TARGET=MSSQL"});
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_EQ(Header("-- Table creation script for the table [STAFF LIST] for Microsoft SQL Server database\n") +
                "CREATE TABLE [STAFF LIST]\n(\n  EMPNO DECIMAL(4,0) NOT NULL,\n  ENAME VARCHAR(10),\n"
                "  DATE DATETIME NOT NULL,\n  [Unit Price] DECIMAL(7,2)\n);\n\n",
            Script("staff_list_tab.sql"));
  EXPECT_FALSE(FileExists(Out("staff_list_cns.sql")));
  EXPECT_FALSE(FileExists(Out("staff_list_idx.sql")));
}

TEST_F(DdlScriptedTest, ScriptsThatCannotBeWrittenFailTheTable) {
  // The script's directory does not exist: it cannot be created.
  struct Case {
    std::string settings, context;
  };
  // The two modes open their files in different places, and the error text tells which one failed.
  // Both case lists below use the same pairs.
  const std::vector<Case> cases = {
      {"", "Creating DDL script file"},
      {"[ddl]\nonefile_for_ddl=NO\n", "Creating table script file"},
  };
  for (const Case& c : cases) {
    Settings(c.settings);
    // The backslash in /OFN separates directories, so this asks for a file in out/missing, which
    // nobody made.
    RunResult r = Run("ora", {"/T=EMP", "/OFN=missing\\emp", "/TARGET=ORA"});
    EXPECT_EQ(255, r.status) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nGenerating DDL...Failed\n\nError: " + c.context +
                                    "\nOS Error: No such file or directory\n"))
        << r.out;
  }
  // A full disk: the file opens, the writes fail; reported, never Ok, and no script stays.
  ASSERT_EQ(0, mkdir(Out("full").c_str(), 0777));
  for (const Case& c : cases) {
    Settings(c.settings);
    // Calls RunTavro directly because Run has no way to pass another environment, so the shared
    // options are repeated here. The write failures are aimed at out/full; tavro.log lies one
    // level up in out and must still be written, as it is read below.
    RunResult r = RunTavro(dir_.path(),
                           {"/D=ora", "/U=scott", "/P=tiger", "/DIR=out", "/DDL", "/T=EMP", "/OFN=full\\emp",
                            "/TARGET=ORA", "/TRACE"},
                           FullDiskEnv(odbc_.env(), FAIL_NTH_LIBRARY, Out("full")));
    EXPECT_EQ(255, r.status) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nGenerating DDL...Failed\n\nError: " + c.context +
                                    "\nOS Error: No space left on device\n"))
        << r.out;
    std::string log = ReadFile(Out("tavro.log"));
    EXPECT_TRUE(Contains(log, "\nLeft GenerateDDL - Error")) << log;
    EXPECT_FALSE(Contains(log, "\nLeft GenerateDDL - Ok")) << log;
    // A script cut short could be mistaken for a complete one, so the failed run has to leave the
    // directory empty.
    EXPECT_EQ(std::vector<std::string>{}, ListDir(Out("full"))) << r.out;
  }
}

TEST_F(DdlScriptedTest, TraceLinesOfTheTableScript) {
  RunResult r = Run("ora", {"/T=EMP", "/TARGET=ORA", "/TRACE"});
  ASSERT_EQ(0, r.status) << r.out;
  std::string log = ReadFile(Out("tavro.log"));
  size_t entered = log.find("\nEntered GenerateDDL");
  // Both lines are searched as one string, so nothing may be traced between entering and leaving
  // CreateTabScript.
  size_t tab = log.find("\nEntered CreateTabScript\nLeft CreateTabScript - Ok");
  size_t left = log.find("\nLeft GenerateDDL - Ok");
  EXPECT_NE(std::string::npos, entered) << log;
  EXPECT_LT(entered, tab) << log;
  // This also covers a missing CreateTabScript pair, since npos is the largest size_t and cannot
  // be less than anything. A missing last line would pass here for the same reason, which is why
  // it gets its own check below.
  EXPECT_LT(tab, left) << log;
  EXPECT_NE(std::string::npos, left) << log;
}

TEST_F(DdlScriptedTest, EveryScriptParsesInItsDialect) {
  Settings("[ddl]\ngenerate_drop_table=YES\n[db2]\ntablespace=data\nindex_tablespace=idx\nlong_tablespace=lobs\n");
  struct Target {
    std::string option, dialect;
  };
  // SYBASE is read with the same tsql dialect as MSSQL. MYSQL and PG are absent here; their
  // scripts are run on real servers in the tests above.
  const std::vector<Target> targets = {{"DB2", "db2"}, {"ORA", "oracle"}, {"MSSQL", "tsql"}, {"SYBASE", "tsql"}};
  const std::vector<std::pair<std::string, std::string>> tables = {
      {"ora", "SCOTT.EMP"}, {"db2", "ADM.ORDERS"}, {"db2", "ADM.PLAIN"}, {"mssql", "dbo.U"}};
  for (const Target& t : targets) {
    std::vector<std::string> files;
    for (const auto& [dsn, table] : tables) {
      RunResult r = Run(dsn, {"/T=" + table, "/TARGET=" + t.option});
      ASSERT_EQ(0, r.status) << r.out;
      std::string base = table;
      for (char& ch : base) ch = ch == '.' ? '_' : static_cast<char>(tolower(ch));
      // The exporter's file name does not contain the target, so the next target would overwrite
      // it. The copy carries the target in its name and lives outside out, and the four copies are
      // then parsed in one call.
      std::string kept = dir_.File(t.option + "_" + base + ".sql");
      WriteFile(kept, ReadFile(Out(base + "_ddl.sql")));
      files.push_back(kept);
    }
    ToolResult parsed = ParseWithSqlfluff(t.dialect, files);
    EXPECT_EQ(0, parsed.status) << t.option << "\n" << parsed.output;
    // A damaged script fails: the check is real.
    std::string damaged = dir_.File(t.option + "_damaged.sql");
    // Doubles the comma at the end of each column line in the SCOTT.EMP script. If the parser
    // accepted that, its success on the real scripts would prove nothing.
    WriteFile(damaged, std::regex_replace(ReadFile(files[0]), std::regex(",\n"), ",,\n"));
    EXPECT_NE(0, ParseWithSqlfluff(t.dialect, {damaged}).status) << t.option;
  }
}

}  // namespace
}  // namespace tavro::test
