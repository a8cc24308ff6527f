// Constraint and index scripts from the scripted DB2, Oracle, SQL Server and Access sources:
// exact bytes of the _cns.sql and _idx.sql files, the catalog texts sent, the file set, and
// the dialect parser for every script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ddl/keys_run.h"
#include "support/harness.h"
#include "support/sql_check.h"

namespace tavro::test {
namespace {

const std::string kFixtures = TAVRO_DDL_FIXTURES;

class KeysScriptedTest : public ::testing::Test {
 protected:
  KeysScriptedTest() : odbc_(dir_.path()) {
    for (const char* name : {"db2", "oracle", "sqlserver", "access"}) {
      odbc_.AddDsn(name, {{"Driver", kTestDriver},
                          {"Fixture", kFixtures + "/" + name + "_keys.fixture"},
                          {"CallLog", dir_.File("calls.log")}});
    }
    mkdir(dir_.File("out").c_str(), 0777);
    Settings("[ddl]\nonefile_for_ddl=NO\n");
  }

  RunResult Run(const std::string& dsn, const std::vector<std::string>& args) {
    return RunTavro(dir_.path(), Args({"/D=" + dsn, "/DIR=out", "/DDL"}, args), odbc_.env());
  }
  std::string Out(const std::string& name) const { return dir_.File("out/" + name); }
  void Settings(const std::string& text) { WriteFile(dir_.File("tavro.ini"), text); }

  TempDir dir_;
  OdbcConfig odbc_;
};

// A driver that sends a key's rows out of order still gets the whole key, in KEY_SEQ order.
TEST_F(KeysScriptedTest, PrimaryKeyRowsInAnyOrder) {
  odbc_.AddDsn("pk_order", {{"Driver", kTestDriver}, {"Fixture", kFixtures + "/pk_order.fixture"}});
  RunResult r = Run("pk_order", {"/T=SCOTT.T", "/TARGET=DB2"});
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_EQ(Header("-- DDL scripts for constraints and indexes for the table SCOTT.T for IBM DB2") +
                "-- Primary key\n\nALTER TABLE SCOTT.T ADD PRIMARY KEY (A, B);\n\n",
            Script(Out("scott_t_cns.sql")));
}

const char* const kDb2OrdersCns =
    "-- Primary key\n\n"
    "ALTER TABLE SALES.ORDERS ADD PRIMARY KEY (REGION, ID);\n\n"
    "-- Unique constraints\n\n"
    "ALTER TABLE SALES.ORDERS ADD UNIQUE (CUST_ID, STATUS);\n\n"
    "ALTER TABLE SALES.ORDERS ADD UNIQUE (\"UNIT PRICE\");\n\n"
    "-- Foreign keys\n\n"
    "ALTER TABLE SALES.ORDERS ADD FOREIGN KEY (CUST_ID)\n"
    "    REFERENCES SALES.CUSTOMERS (ID) ON DELETE RESTRICT ON UPDATE NO ACTION;\n\n"
    "ALTER TABLE SALES.ORDERS ADD FOREIGN KEY (REGION, STATUS)\n"
    "    REFERENCES OTHER.REGIONS (CODE, ST) ON DELETE SET NULL ON UPDATE RESTRICT;\n\n"
    // DB2 updates a referenced key only under NO ACTION or RESTRICT.
    "-- Update rule of foreign key not carried: ON UPDATE CASCADE\n\n"
    "ALTER TABLE SALES.ORDERS ADD FOREIGN KEY (ID)\n"
    "    REFERENCES SALES.ORDERS (ID) ON DELETE CASCADE;\n\n"
    "ALTER TABLE SALES.ORDERS ADD FOREIGN KEY (ID)\n"
    "    REFERENCES SALES.ITEMS (ID) ON DELETE NO ACTION;\n\n"
    "-- Check constraints\n\n"
    "ALTER TABLE SALES.ORDERS ADD CHECK (STATUS IN ('A', 'B'));\n\n"
    "ALTER TABLE SALES.ORDERS ADD CHECK (CUST_ID > 0);\n\n";

const char* const kDb2OrdersIdx =
    "CREATE INDEX SALES.IX_ORDERS_ID_REGION ON SALES.ORDERS\n(ID ASC, REGION DESC);\n\n"
    "CREATE INDEX SALES.IX_ORDERS_REGION ON SALES.ORDERS\n(REGION);\n\n"
    "CREATE UNIQUE INDEX SALES.\"UX ORDERS STATUS\" ON SALES.ORDERS\n(STATUS DESC, \"UNIT PRICE\" ASC);\n\n"
    "-- Collect statistics for the table\n\n"
    "RUNSTATS ON TABLE SALES.ORDERS WITH DISTRIBUTION AND DETAILED INDEXES ALL;\n\n";

TEST_F(KeysScriptedTest, Db2SourceAndTargetInSeparateFiles) {
  RunResult r = Run("db2", {"/T=SALES.ORDERS,SALES.PLAIN", "/TARGET=DB2"});
  ASSERT_EQ(0, r.status) << r.out;
  // Repeated and foreign rows of the key are skipped; the indexes equal to the key and to a
  // unique constraint are left out, the one in another order and the prefix are written.
  EXPECT_EQ(Header("-- DDL scripts for constraints and indexes for the table SALES.ORDERS for IBM DB2") +
                kDb2OrdersCns,
            Script(Out("sales_orders_cns.sql")));
  EXPECT_EQ(Header("-- Indexes creation script for the table SALES.ORDERS for IBM DB2 database") + kDb2OrdersIdx,
            Script(Out("sales_orders_idx.sql")));
  // A table without constraint rows or index statements gets neither file.
  EXPECT_FALSE(FileExists(Out("sales_plain_cns.sql")));
  EXPECT_FALSE(FileExists(Out("sales_plain_idx.sql")));

  const std::string calls = ReadFile(dir_.File("calls.log"));
  EXPECT_TRUE(Has(calls, "catalog SQLPrimaryKeys(NULL,\"SALES\",\"ORDERS\")\n")) << calls;
  EXPECT_TRUE(Has(calls, "catalog SQLForeignKeys(NULL,NULL,NULL,NULL,\"SALES\",\"ORDERS\")\n")) << calls;
  EXPECT_TRUE(Has(calls, "catalog SQLStatistics(NULL,\"SALES\",\"ORDERS\",1,0)\n")) << calls;

  EXPECT_EQ(0, ParseWithSqlfluff("db2", {Out("sales_orders_cns.sql"), Out("sales_orders_idx.sql")}).status);
}

TEST_F(KeysScriptedTest, ABareNameUsesTheUserForForeignKeysOnlyAndTheIndexQualifier) {
  // The foreign-key fetch failing after three rows (a server error, not a catalog the source
  // lacks) fails the table: its DDL would lack keys. Nothing of the table stays.
  RunResult failed = Run("db2", {"/U=scott", "/T=ITEMS", "/TARGET=DB2"});
  EXPECT_EQ(255, failed.status) << failed.out;
  EXPECT_TRUE(Has(failed.out, "\nGenerating DDL...Failed\n\nError: Reading the foreign keys of the table from the "
                              "catalog failed\nSQL0901N  The SQL statement failed.\n"))
      << failed.out;
  EXPECT_FALSE(FileExists(Out("items_cns.sql")));
  EXPECT_FALSE(FileExists(Out("items_tab.sql")));

  // Without that failure: the unique query, which fails on a catalog view the source lacks,
  // leaves its part out, and the table is not failed for it.
  std::string fixture = ReadFile(kFixtures + "/db2_keys.fixture");
  const std::string failure = "fail fetch row=4 HY000 SQL0901N  The SQL statement failed.\n";
  ASSERT_NE(std::string::npos, fixture.find(failure));
  fixture.erase(fixture.find(failure), failure.size());
  WriteFile(dir_.File("db2_whole.fixture"), fixture);
  odbc_.AddDsn("db2_whole", {{"Driver", kTestDriver}, {"Fixture", dir_.File("db2_whole.fixture")},
                             {"CallLog", dir_.File("calls.log")}});
  RunResult r = Run("db2_whole", {"/U=scott", "/T=ITEMS", "/TARGET=DB2"});
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_EQ(Header("-- DDL scripts for constraints and indexes for the table ITEMS for IBM DB2") +
                "-- Primary key\n\nALTER TABLE ITEMS ADD PRIMARY KEY (ID);\n\n"
                "-- Foreign keys\n\n"
                "ALTER TABLE ITEMS ADD FOREIGN KEY (PART_ID)\n    REFERENCES PARTS (ID) ON DELETE NO ACTION;\n\n"
                "ALTER TABLE ITEMS ADD FOREIGN KEY (PART_ID, ID)\n"
                "    REFERENCES OTHER.PARTS (ID, ID) ON DELETE NO ACTION;\n\n",
            Script(Out("items_cns.sql")));
  EXPECT_EQ(Header("-- Indexes creation script for the table ITEMS for IBM DB2 database") +
                "CREATE INDEX IDXOWN.IX_ITEMS_PART ON ITEMS\n(PART_ID ASC);\n\n"
                "CREATE INDEX IX_ITEMS_PART_ID ON ITEMS\n(PART_ID ASC, ID ASC);\n\n"
                "-- Collect statistics for the table\n\n"
                "RUNSTATS ON TABLE ITEMS WITH DISTRIBUTION AND DETAILED INDEXES ALL;\n\n",
            Script(Out("items_idx.sql")));
  const std::string calls = ReadFile(dir_.File("calls.log"));
  EXPECT_TRUE(Has(calls, "catalog SQLPrimaryKeys(NULL,NULL,\"ITEMS\")\n")) << calls;
  EXPECT_TRUE(Has(calls, "catalog SQLForeignKeys(NULL,NULL,NULL,NULL,\"SCOTT\",\"ITEMS\")\n")) << calls;
  EXPECT_TRUE(Has(calls, "statement select constname, text from syscat.checks where type='C' and "
                         "tabname='ITEMS'\n"))
      << calls;
}

TEST_F(KeysScriptedTest, OutputSchemaAndEmptySchemaQualifiers) {
  // With /OSN the reference to a selected table of the same schema moves along, the one to
  // a table not selected keeps its schema; index names take the output schema.
  RunResult r = Run("db2", {"/T=SALES.ORDERS,SALES.CUSTOMERS", "/OSN=news", "/TARGET=ORA", "/NSTOP"});
  const std::string cns = Script(Out("news_orders_cns.sql"));
  EXPECT_TRUE(Has(cns, "ALTER TABLE news.ORDERS ADD FOREIGN KEY (CUST_ID)\n    REFERENCES NEWS.CUSTOMERS (ID);\n\n"))
      << cns;
  EXPECT_TRUE(Has(cns, "FOREIGN KEY (ID)\n    REFERENCES SALES.ITEMS (ID);\n\n")) << cns;
  // Oracle writes only CASCADE and SET NULL, and closes each file with EXIT.
  EXPECT_TRUE(Has(cns, "    REFERENCES OTHER.REGIONS (CODE, ST) ON DELETE SET NULL;\n\n")) << cns;
  EXPECT_TRUE(Has(cns, "    REFERENCES NEWS.ORDERS (ID) ON DELETE CASCADE;\n\n")) << cns;
  EXPECT_TRUE(cns.size() > 8 && cns.substr(cns.size() - 8) == "\nEXIT;\n\n") << cns;
  const std::string idx = Script(Out("news_orders_idx.sql"));
  EXPECT_TRUE(Has(idx, "CREATE INDEX NEWS.IX_ORDERS_REGION ON news.ORDERS\n(REGION);\n\nCREATE UNIQUE INDEX")) << idx;
  EXPECT_FALSE(Has(idx, "RUNSTATS")) << idx;

  r = Run("db2", {"/T=SALES.ORDERS", "/EMPS", "/TARGET=DB2"});
  ASSERT_EQ(0, r.status) << r.out;
  const std::string bare = Script(Out("orders_cns.sql"));
  EXPECT_TRUE(Has(bare, "FOREIGN KEY (REGION, STATUS)\n    REFERENCES REGIONS (CODE, ST) ON DELETE")) << bare;
  EXPECT_TRUE(Has(Script(Out("orders_idx.sql")), "CREATE INDEX IX_ORDERS_REGION ON ORDERS\n(REGION);\n\n"));
}

TEST_F(KeysScriptedTest, ConstraintNamesAndOneFileSections) {
  Settings("[ddl]\nuse_constraint_names=YES\n");
  RunResult r = Run("db2", {"/T=SALES.ORDERS", "/TARGET=DB2"});
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_FALSE(FileExists(Out("sales_orders_cns.sql")));
  EXPECT_FALSE(FileExists(Out("sales_orders_idx.sql")));
  const std::string ddl = Script(Out("sales_orders_ddl.sql"));
  // Names: a line break and four blanks before PRIMARY KEY, UNIQUE and CHECK, one blank
  // before FOREIGN KEY; an unnamed check stays on one line.
  const std::string want =
      "-- Primary key\n\n"
      "ALTER TABLE SALES.ORDERS ADD CONSTRAINT PK_ORDERS\n    PRIMARY KEY (REGION, ID);\n\n"
      "-- Unique constraints\n\n"
      "ALTER TABLE SALES.ORDERS ADD CONSTRAINT UQ_ORDERS_CUST\n    UNIQUE (CUST_ID, STATUS);\n\n"
      "ALTER TABLE SALES.ORDERS ADD CONSTRAINT UQ_ORDERS_PRICE\n    UNIQUE (\"UNIT PRICE\");\n\n"
      "-- Foreign keys\n\n"
      "ALTER TABLE SALES.ORDERS ADD CONSTRAINT FK_ORDERS_CUST\n  FOREIGN KEY (CUST_ID)\n"
      "    REFERENCES SALES.CUSTOMERS (ID) ON DELETE RESTRICT ON UPDATE NO ACTION;\n\n"
      "ALTER TABLE SALES.ORDERS ADD CONSTRAINT FK_ORDERS_REGION\n  FOREIGN KEY (REGION, STATUS)\n"
      "    REFERENCES OTHER.REGIONS (CODE, ST) ON DELETE SET NULL ON UPDATE RESTRICT;\n\n"
      "-- Update rule of foreign key FK_ORDERS_SELF not carried: ON UPDATE CASCADE\n\n"
      "ALTER TABLE SALES.ORDERS ADD CONSTRAINT FK_ORDERS_SELF\n  FOREIGN KEY (ID)\n"
      "    REFERENCES SALES.ORDERS (ID) ON DELETE CASCADE;\n\n"
      "ALTER TABLE SALES.ORDERS ADD CONSTRAINT FK_ORDERS_ITEMS\n  FOREIGN KEY (ID)\n"
      "    REFERENCES SALES.ITEMS (ID) ON DELETE NO ACTION;\n\n"
      "-- Check constraints\n\n"
      "ALTER TABLE SALES.ORDERS ADD CONSTRAINT CK_STATUS\n    CHECK (STATUS IN ('A', 'B'));\n\n"
      "ALTER TABLE SALES.ORDERS ADD CHECK (CUST_ID > 0);\n\n"
      "-- Create index statements\n\n" +
      std::string(kDb2OrdersIdx);
  // The table part before it belongs to the table script.
  const size_t at = ddl.find("-- Primary key\n\n");
  ASSERT_NE(std::string::npos, at) << ddl;
  EXPECT_EQ(want, ddl.substr(at));
  EXPECT_EQ(0, ParseWithSqlfluff("db2", {Out("sales_orders_ddl.sql")}).status);
}

TEST_F(KeysScriptedTest, OracleSource) {
  RunResult r = Run("oracle", {"/T=SCOTT.EMP,SCOTT.NN,SCOTT.O'HARA", "/TARGET=ORA", "/NSTOP"});
  ASSERT_EQ(0, r.status) << r.out;
  // NOT NULL checks are left out; reserved words and names with blanks are quoted; the
  // index on the key columns in another case is the key's own and is left out. A condition
  // written over two lines stands on one.
  EXPECT_EQ(Header("-- DDL scripts for constraints and indexes for the table SCOTT.EMP for Oracle") +
                "-- Primary key\n\nALTER TABLE SCOTT.EMP ADD PRIMARY KEY (EMPNO, \"ORDER\");\n\n"
                "-- Unique constraints\n\nALTER TABLE SCOTT.EMP ADD UNIQUE (ENAME, DEPTNO);\n\n"
                "-- Foreign keys\n\n"
                "ALTER TABLE SCOTT.EMP ADD FOREIGN KEY (DEPTNO)\n"
                "    REFERENCES SCOTT.DEPT (DEPTNO) ON DELETE CASCADE;\n\n"
                "ALTER TABLE SCOTT.EMP ADD FOREIGN KEY (MGR, \"ORDER\")\n"
                "    REFERENCES SCOTT.EMP (EMPNO, \"ORDER\");\n\n"
                "-- Check constraints\n\n"
                "ALTER TABLE SCOTT.EMP ADD CHECK (ENAME <> 'O''Neil' AND ENAME IS NOT NULL);\n\n"
                "ALTER TABLE SCOTT.EMP ADD CHECK (\"MY COL\" IS NOT NULL OR MGR > 0);\n\n"
                "EXIT;\n\n",
            Script(Out("scott_emp_cns.sql")));
  EXPECT_EQ(Header("-- Indexes creation script for the table SCOTT.EMP for Oracle database") +
                "CREATE INDEX SCOTT.IX_EMP_ORDER ON SCOTT.EMP\n(\"ORDER\" ASC, EMPNO ASC);\n\n"
                "CREATE INDEX SCOTT.\"INDEX\" ON SCOTT.EMP\n(DEPTNO DESC);\n\n"
                "EXIT;\n\n",
            Script(Out("scott_emp_idx.sql")));
  // Only NOT NULL checks: the file exists with its header and EXIT line.
  EXPECT_EQ(Header("-- DDL scripts for constraints and indexes for the table SCOTT.NN for Oracle") + "EXIT;\n\n",
            Script(Out("scott_nn_cns.sql")));
  EXPECT_FALSE(FileExists(Out("scott_nn_idx.sql")));
  // A quote in the name is doubled inside every literal.
  const std::string calls = ReadFile(dir_.File("calls.log"));
  EXPECT_TRUE(Has(calls, "c.table_name='O''HARA' and c.owner='SCOTT' order by")) << calls;
  EXPECT_TRUE(Has(calls, "c.owner='SCOTT' and cl.owner='SCOTT' and c.r_owner=pcl.owner")) << calls;

  EXPECT_EQ(0, ParseWithSqlfluff("oracle", {Out("scott_emp_cns.sql"), Out("scott_emp_idx.sql"),
                                            Out("scott_nn_cns.sql")})
                   .status);

  Settings("[ddl]\nonefile_for_ddl=NO\n[oracle]\nsqlplus_exit_cmd=NO\n");
  r = Run("oracle", {"/T=SCOTT.NN", "/TARGET=ORA"});
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_EQ(Header("-- DDL scripts for constraints and indexes for the table SCOTT.NN for Oracle"),
            Script(Out("scott_nn_cns.sql")));
}

TEST_F(KeysScriptedTest, SqlServerSourceForSqlServerAndSybase) {
  RunResult r = Run("sqlserver", {"/T=DBO.ORDERS", "/TARGET=MSSQL"});
  ASSERT_EQ(0, r.status) << r.out;
  // Outer parentheses and brackets of the table's columns go; a name with a blank keeps
  // The referenced table is named as its own table script names it: its owner upper-cased.
  // its brackets, as does one that is no column. No ASC/DESC, no qualified index names.
  EXPECT_EQ(Header("-- DDL scripts for constraints and indexes for the table DBO.ORDERS for Microsoft SQL Server") +
                "-- Primary key\n\nALTER TABLE DBO.ORDERS ADD PRIMARY KEY (ID);\n\n"
                "-- Unique constraints\n\nALTER TABLE DBO.ORDERS ADD UNIQUE (QTY, [Unit Price]);\n\n"
                "-- Foreign keys\n\nALTER TABLE DBO.ORDERS ADD FOREIGN KEY (CUST_KEY)\n"
                "    REFERENCES DBO.CUSTOMERS (ID);\n\n"
                "-- Check constraints\n\n"
                "ALTER TABLE DBO.ORDERS ADD CHECK (QTY>(0));\n\n"
                "ALTER TABLE DBO.ORDERS ADD CHECK ([NOPE]=(1) AND [Unit Price]>(0));\n\n",
            Script(Out("dbo_orders_cns.sql")));
  EXPECT_EQ(Header("-- Indexes creation script for the table DBO.ORDERS for Microsoft SQL Server database") +
                "CREATE INDEX IX_PRICE_QTY ON DBO.ORDERS\n([Unit Price], QTY);\n\n"
                "CREATE INDEX IX_QTY ON DBO.ORDERS\n(QTY);\n\n",
            Script(Out("dbo_orders_idx.sql")));
  EXPECT_EQ(0, ParseWithSqlfluff("tsql", {Out("dbo_orders_cns.sql"), Out("dbo_orders_idx.sql")}).status);

  r = Run("sqlserver", {"/T=DBO.ORDERS", "/TARGET=SYBASE"});
  ASSERT_EQ(0, r.status) << r.out;
  const std::string idx = Script(Out("dbo_orders_idx.sql"));
  EXPECT_TRUE(Has(idx, "CREATE INDEX IX_PRICE_QTY ON DBO.ORDERS\n(\"Unit Price\" DESC, QTY ASC)\nGO\n\n")) << idx;
  EXPECT_EQ(0, ParseWithSqlfluff("tsql", {Out("dbo_orders_cns.sql"), Out("dbo_orders_idx.sql")}).status);
}

TEST_F(KeysScriptedTest, AccessPrimaryKeyIsTheIndexNamedPrimaryKey) {
  Settings("[ddl]\nonefile_for_ddl=NO\nuse_constraint_names=YES\n");
  RunResult r = Run("access", {"/T=ORDERS", "/TARGET=MSSQL"});
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_EQ(Header("-- DDL scripts for constraints and indexes for the table ORDERS for Microsoft SQL Server") +
                "-- Primary key\n\nALTER TABLE ORDERS ADD CONSTRAINT PrimaryKey\n    PRIMARY KEY (ID, LINE);\n\n",
            Script(Out("orders_cns.sql")));
  // The key's own index is left out; Access index qualifiers are never used.
  EXPECT_EQ(Header("-- Indexes creation script for the table ORDERS for Microsoft SQL Server database") +
                "CREATE UNIQUE INDEX CodeIndex ON ORDERS\n(CODE);\n\n"
                "CREATE INDEX LineIndex ON ORDERS\n(LINE);\n\n",
            Script(Out("orders_idx.sql")));
  const std::string calls = ReadFile(dir_.File("calls.log"));
  EXPECT_TRUE(Has(calls, "catalog SQLStatistics(NULL,NULL,\"ORDERS\",0,0)\n")) << calls;
}

TEST_F(KeysScriptedTest, AConstraintsFileThatCannotBeCreatedFailsTheTable) {
  mkdir(dir_.File("out/sales_orders_cns.sql").c_str(), 0777);  // a directory in its place
  RunResult r = Run("db2", {"/T=SALES.ORDERS", "/TARGET=DB2", "/TRACE"});
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_TRUE(Has(r.out, "Generating DDL...Failed\n\nError: Creating script file for table constraints\n"
                         "OS Error: Is a directory\n"))
      << r.out;
  const std::string log = ReadFile(Out("tavro.log"));
  EXPECT_TRUE(Has(log, "\nLeft CreatePriKeyScript - Error\nLeft CreateConstraintsScript - Error\n"
                       "Left GenerateDDL - Error"))
      << log;

  rmdir(dir_.File("out/sales_orders_cns.sql").c_str());
  mkdir(dir_.File("out/sales_orders_idx.sql").c_str(), 0777);
  r = Run("db2", {"/T=SALES.ORDERS", "/TARGET=DB2"});
  EXPECT_EQ(255, r.status) << r.out;
  EXPECT_TRUE(Has(r.out, "Generating DDL...Failed\n\nError: Creating index script file\nOS Error: Is a directory\n"))
      << r.out;
}

TEST_F(KeysScriptedTest, DamagedScriptsFailTheParser) {
  // The parser check must catch a stray comma or a lost parenthesis in these statements.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"db2", "ALTER TABLE T ADD UNIQUE (A,);\n"},
      {"db2", "ALTER TABLE T ADD CONSTRAINT F\n  FOREIGN KEY (A\n    REFERENCES P (B);\n"},
      {"oracle", "ALTER TABLE T ADD CHECK (A > 0;\n"},
      {"tsql", "CREATE INDEX I ON T\n(A, );\n"},
  };
  for (const auto& [dialect, text] : cases) {
    WriteFile(dir_.File("bad.sql"), text);
    EXPECT_NE(0, ParseWithSqlfluff(dialect, {dir_.File("bad.sql")}).status) << dialect << ": " << text;
  }
}

}  // namespace
}  // namespace tavro::test
