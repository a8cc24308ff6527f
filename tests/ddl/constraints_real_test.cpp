// Constraint and index scripts from the real PostgreSQL, MariaDB and SQLite3 sources for the
// MySQL target: exact bytes, and the scripts run against the test MariaDB server, whose keys,
// foreign keys and indexes are read back from information_schema.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ddl/keys_run.h"
#include "support/harness.h"
#include "support/sql_check.h"

namespace tavro::test {
namespace {

std::vector<std::string> Connect(const RealSource& source) {
  std::vector<std::string> args = {"/D=" + source.dsn};
  if (!source.user.empty()) args.push_back("/U=" + source.user);
  if (!source.password.empty()) args.push_back("/P=" + source.password);
  return args;
}

// The tables of the key fixture without their keys, as the table script makes them.
const char* const kPlainTables =
    "CREATE TABLE ck_other (id INTEGER NOT NULL, name VARCHAR(10));\n"
    "CREATE TABLE ck_parent (a INTEGER NOT NULL, b INTEGER NOT NULL, code VARCHAR(10), note VARCHAR(20));\n"
    "CREATE TABLE ck_child (id INTEGER NOT NULL, pa INTEGER, pb INTEGER, ref_code VARCHAR(10), "
    "other_id INTEGER);\n";

std::string Keys(const std::string& db) {
  return MysqlQuery(db, "select table_name, column_name, ordinal_position from "
                        "information_schema.key_column_usage where table_schema = database() and "
                        "constraint_name = 'PRIMARY' and table_name like 'ck\\_%' order by 1, 3")
      .output;
}
std::string ForeignKeys(const std::string& db) {
  return MysqlQuery(db, "select table_name, column_name, referenced_table_name, referenced_column_name from "
                        "information_schema.key_column_usage where table_schema = database() and "
                        "referenced_table_name is not null and table_name like 'ck\\_%' order by 1, 2")
      .output;
}
std::string Indexes(const std::string& db) {
  return MysqlQuery(db, "select table_name, index_name, non_unique, group_concat(column_name order by "
                        "seq_in_index) from information_schema.statistics where table_schema = database() "
                        "and index_name <> 'PRIMARY' and table_name like 'ck\\_%' group by 1, 2, 3 order by 1, 2")
      .output;
}

class KeysRealTest : public ::testing::Test {
 protected:
  KeysRealTest() : odbc_(dir_.path()) {}
  void SetUp() override {
    REQUIRE_REAL_SOURCES();
    ASSERT_TRUE(odbc_.AddRealDsns());
  }
  // Writes the scripts of the three tables for the MySQL target into out_<dsn>.
  std::string Export(const RealSource& source, const std::string& settings) {
    const std::string out = "out_" + source.dsn;
    WriteFile(dir_.File("tavro.ini"), settings);
    mkdir(dir_.File(out).c_str(), 0777);
    RunResult r = RunTavro(dir_.path(),
                           Args(Connect(source), {"/T=ck_other,ck_parent,ck_child", "/TARGET=MYSQL", "/DDL",
                                                  "/DIR=" + out}),
                           odbc_.env());
    EXPECT_EQ(0, r.status) << source.dsn << "\n" << r.out;
    return dir_.File(out) + "/";
  }

  TempDir dir_;
  OdbcConfig odbc_;
};

TEST_F(KeysRealTest, ScriptsForTheMysqlTarget) {
  for (const RealSource& source : RealSources()) {
    const std::string out = Export(source, "[ddl]\nonefile_for_ddl=NO\n");
    SCOPED_TRACE(source.dsn);
    const bool maria = source.dsn == kMariaDsn;
    const bool sqlite = source.dsn == kSqliteDsn;
    // MariaDB's driver reports no foreign key that refers to a unique key (ref_code).
    std::string fks = "-- Primary key\n\nALTER TABLE ck_child ADD PRIMARY KEY (id);\n\n-- Foreign keys\n\n";
    // The rules that act (CASCADE, SET NULL) are carried; RESTRICT is what MySQL does anyway.
    const std::string parent = "ALTER TABLE ck_child ADD FOREIGN KEY (pa, pb)\n    REFERENCES ck_parent (a, b) ON DELETE CASCADE;\n\n";
    const std::string code = "ALTER TABLE ck_child ADD FOREIGN KEY (ref_code)\n    REFERENCES ck_parent (code) ON DELETE SET NULL;\n\n";
    const std::string other = "ALTER TABLE ck_child ADD FOREIGN KEY (other_id)\n    REFERENCES ck_other (id);\n\n";
    fks += maria ? other + parent : sqlite ? other + code + parent : parent + code + other;
    EXPECT_EQ(Header("-- DDL scripts for constraints and indexes for the table ck_child for MySQL") + fks,
              Script(out + "ck_child_cns.sql"));
    // Indexes: the key's own index is left out, the key columns in another order are
    // written; names without schema; SQLite3's automatic index gets a name of its own.
    const std::string idx = Script(out + "ck_parent_idx.sql");
    EXPECT_TRUE(Has(idx, "CREATE INDEX ix_ck_parent_ba ON ck_parent\n(b ASC, a ASC);\n\n")) << idx;
    // The unique constraint is written as one, so its index is left out; MariaDB lists a
    // unique index among its unique constraints too.
    const std::string cns = Script(out + "ck_parent_cns.sql");
    EXPECT_TRUE(Has(cns, "-- Unique constraints\n\nALTER TABLE ck_parent ADD UNIQUE (code);\n\n")) << cns;
    EXPECT_EQ(!maria, Has(idx, "CREATE UNIQUE INDEX ux_ck_parent_note ON ck_parent\n(note ASC);\n\n")) << idx;
    EXPECT_EQ(maria, Has(cns, "ALTER TABLE ck_parent ADD UNIQUE (note);\n\n")) << cns;
    EXPECT_FALSE(Has(idx, "(code ASC)")) << idx;
    EXPECT_FALSE(Has(idx, "(a ASC, b ASC)")) << idx;
    EXPECT_FALSE(Has(idx, "PUBLIC")) << idx;
    EXPECT_FALSE(FileExists(out + "ck_other_idx.sql"));
  }
}

TEST_F(KeysRealTest, MysqlScriptsRunOnMariaDbAndGiveTheSourcesKeys) {
  const std::string wantKeys = "ck_child\tid\t1\nck_other\tid\t1\nck_parent\ta\t1\nck_parent\tb\t2\n";
  const std::string wantFks =
      "ck_child\tother_id\tck_other\tid\nck_child\tpa\tck_parent\ta\nck_child\tpb\tck_parent\tb\n"
      "ck_child\tref_code\tck_parent\tcode\n";
  for (const RealSource& source : RealSources()) {
    SCOPED_TRACE(source.dsn);
    // With constraint names: MariaDB's primary keys are named PRIMARY, a name it refuses.
    const std::string out = Export(source, "[ddl]\nonefile_for_ddl=NO\nuse_constraint_names=YES\n");
    MariaScratchDatabase db;
    ToolResult r = RunMysqlScript(db.name(), kPlainTables);
    ASSERT_EQ(0, r.status) << r.output;
    for (const char* table : {"ck_other", "ck_parent", "ck_child"}) {
      for (const char* kind : {"_cns.sql", "_idx.sql"}) {
        const std::string path = out + table + kind;
        if (!FileExists(path)) continue;
        r = RunMysqlScript(db.name(), ReadFile(path));
        EXPECT_EQ(0, r.status) << path << "\n" << r.output;
      }
    }
    EXPECT_EQ(wantKeys, Keys(db.name()));
    const std::string indexes = Indexes(db.name());
    if (source.dsn == kMariaDsn) {
      const std::string sourceDb = EnvValue("TAVRO_MARIA_DB");
      EXPECT_EQ(Keys(sourceDb), Keys(db.name()));
      EXPECT_EQ(Indexes(sourceDb), indexes);
      // Everything but the foreign key to a unique key, which the driver does not report.
      std::string fks = ForeignKeys(sourceDb);
      EXPECT_EQ(wantFks, fks);
      fks.erase(fks.find("ck_child\tref_code"));
      EXPECT_EQ(fks, ForeignKeys(db.name()));
    } else {
      EXPECT_EQ(wantFks, ForeignKeys(db.name()));
      const std::string unique = source.dsn == kSqliteDsn ? "ak_ck_parent_2" : "uk_ck_parent_code";
      EXPECT_TRUE(Has(indexes, "ck_parent\t" + unique + "\t0\tcode\n")) << indexes;
      EXPECT_TRUE(Has(indexes, "ck_parent\tix_ck_parent_ba\t1\tb,a\n")) << indexes;
      EXPECT_TRUE(Has(indexes, "ck_parent\tux_ck_parent_note\t0\tnote\n")) << indexes;
      EXPECT_TRUE(Has(indexes, "ck_child\tix_ck_child_pb_pa\t1\tpb,pa\n")) << indexes;
      EXPECT_TRUE(Has(indexes, "ck_child\tix_ck_child_other\t1\tother_id\n")) << indexes;
    }
  }
}

TEST_F(KeysRealTest, MixedCaseDatabaseKeepsItsCaseInTheReference) {
  for (const RealSource& source : RealSources()) {
    if (source.dsn != kMariaDsn) continue;
    MariaScratchDatabase db;
    WriteFile(dir_.File("tavro.ini"), "[ddl]\nonefile_for_ddl=NO\n");
    mkdir(dir_.File("out").c_str(), 0777);
    RunResult r = RunTavro(dir_.path(),
                           Args(Connect(source), {"/T=Tavro_Ck.ck_box,Tavro_Ck.ck_item", "/OSN=" + db.name(),
                                                  "/TARGET=MYSQL", "/DDL", "/DIR=out"}),
                           odbc_.env());
    ASSERT_EQ(0, r.status) << r.out;
    const std::string base = dir_.File("out/") + db.name();
    const std::string cns = Script(base + "_ck_item_cns.sql");
    EXPECT_TRUE(Has(cns, "ALTER TABLE " + db.name() + ".ck_item ADD FOREIGN KEY (box_id)\n    REFERENCES " +
                             db.name() + ".ck_box (id);\n\n"))
        << cns;
    ASSERT_EQ(0, RunMysqlScript(db.name(), "CREATE TABLE ck_box (id INTEGER NOT NULL);\n"
                                           "CREATE TABLE ck_item (id INTEGER NOT NULL, box_id INTEGER);\n")
                     .status);
    for (const std::string& file : {base + "_ck_box_cns.sql", base + "_ck_item_cns.sql"}) {
      ToolResult t = RunMysqlScript("", ReadFile(file));
      EXPECT_EQ(0, t.status) << file << "\n" << t.output;
    }
    EXPECT_EQ("ck_item\tbox_id\tck_box\tid\n",
              MysqlQuery(db.name(), "select table_name, column_name, referenced_table_name, referenced_column_name "
                                    "from information_schema.key_column_usage where table_schema = database() "
                                    "and referenced_table_name is not null")
                  .output);
  }
}

// rv_child (tests/fixtures/<source>/90_keys_shapes.sql): a composite foreign key and a
// single-column one whose catalog rows MariaDB's driver interleaves, and indexes on a plain
// column and (PostgreSQL) on an expression. The script, run on MariaDB, gives both keys.
TEST_F(KeysRealTest, InterleavedForeignKeyRowsKeepTheirColumns) {
  for (const RealSource& source : RealSources()) {
    SCOPED_TRACE(source.dsn);
    const std::string out = "out_" + source.dsn;
    mkdir(dir_.File(out).c_str(), 0777);
    RunResult r = RunTavro(dir_.path(), Args(Connect(source), {"/T=rv_a,rv_b,rv_child", "/TARGET=MYSQL", "/DDL", "/DIR=" + out}),
                           odbc_.env());
    ASSERT_EQ(0, r.status) << r.out;
    const std::string ddl = Script(dir_.File(out) + "/rv_child_ddl.sql");
    EXPECT_TRUE(Has(ddl, "ALTER TABLE rv_child ADD FOREIGN KEY (x, y)\n    REFERENCES rv_a (a, b);\n\n")) << ddl;
    EXPECT_TRUE(Has(ddl, "ALTER TABLE rv_child ADD FOREIGN KEY (bid)\n    REFERENCES rv_b (id);\n\n")) << ddl;
    EXPECT_TRUE(Has(ddl, "CREATE INDEX ix_rv_child_note ON rv_child\n(note ASC);\n\n")) << ddl;
    EXPECT_EQ(source.dsn == kPgDsn,
              Has(ddl, "-- Index ux_rv_child_lower not carried: lower(note::text) is not an exported column\n\n"))
        << ddl;
    MariaScratchDatabase db;
    const std::string parents = ReadFile(dir_.File(out) + "/rv_a_ddl.sql") + ReadFile(dir_.File(out) + "/rv_b_ddl.sql");
    ToolResult t = RunMysqlScript(db.name(), parents + ddl);
    ASSERT_EQ(0, t.status) << t.output;
    EXPECT_EQ("bid\trv_b\tid\nx\trv_a\ta\ny\trv_a\tb\n",
              MysqlQuery(db.name(), "select column_name, referenced_table_name, referenced_column_name from "
                                    "information_schema.key_column_usage where table_schema = database() and "
                                    "referenced_table_name is not null order by 1")
                  .output);
  }
}

// Keys and indexes on excluded columns: the target table has no such column, so each is
// named in a note instead of a statement the target refuses; the rest of the script runs.
TEST_F(KeysRealTest, KeysOnExcludedColumnsBecomeNotes) {
  for (const RealSource& source : RealSources()) {
    SCOPED_TRACE(source.dsn);
    const std::string out = "exc_" + source.dsn;
    mkdir(dir_.File(out).c_str(), 0777);
    RunResult r = RunTavro(dir_.path(), Args(Connect(source), {"/T=rv_b", "/TARGET=MYSQL", "/DDL", "/DIR=" + out}),
                           odbc_.env());
    ASSERT_EQ(0, r.status) << r.out;
    r = RunTavro(dir_.path(),
                 Args(Connect(source), {"/T=rv_child", "/EXC=id,y,note", "/TARGET=MYSQL", "/DDL", "/DIR=" + out}),
                 odbc_.env());
    ASSERT_EQ(0, r.status) << r.out;
    const std::string ddl = Script(dir_.File(out) + "/rv_child_ddl.sql");
    const std::string parents = ReadFile(dir_.File(out) + "/rv_b_ddl.sql");
    EXPECT_TRUE(Has(ddl, "-- Primary key\n\n-- Primary key not carried: id is not an exported column\n\n")) << ddl;
    EXPECT_TRUE(Has(ddl, "-- Foreign key not carried: y is not an exported column\n\n")) << ddl;
    EXPECT_TRUE(Has(ddl, "ALTER TABLE rv_child ADD FOREIGN KEY (bid)\n    REFERENCES rv_b (id);\n\n")) << ddl;
    EXPECT_TRUE(Has(ddl, "-- Index ix_rv_child_note not carried: note is not an exported column\n\n")) << ddl;
    EXPECT_FALSE(Has(ddl, "(x, y)")) << ddl;
    MariaScratchDatabase db;
    ToolResult t = RunMysqlScript(db.name(), parents + ddl);
    EXPECT_EQ(0, t.status) << t.output;
  }
}

// A table that refers to itself keeps referring to itself under a new name or schema: the
// script, run on MariaDB, makes the key on the new table.
TEST_F(KeysRealTest, SelfReferenceFollowsTheOutputName) {
  for (const RealSource& source : RealSources()) {
    SCOPED_TRACE(source.dsn);
    MariaScratchDatabase db;
    struct Case {
      std::string option, file, table;
    };
    for (const Case& c : {Case{"/OTN=rv_tree", "rv_tree_ddl.sql", "rv_tree"},
                          Case{"/OSN=" + db.name(), db.name() + "_rv_node_ddl.sql", db.name() + ".rv_node"}}) {
      const std::string out = "self_" + source.dsn;
      mkdir(dir_.File(out).c_str(), 0777);
      RunResult r = RunTavro(
          dir_.path(), Args(Connect(source), {"/T=rv_node", c.option, "/TARGET=MYSQL", "/DDL", "/DIR=" + out}),
          odbc_.env());
      ASSERT_EQ(0, r.status) << r.out;
      const std::string ddl = Script(dir_.File(out) + "/" + c.file);
      EXPECT_TRUE(Has(ddl, "ALTER TABLE " + c.table + " ADD FOREIGN KEY (parent)\n    REFERENCES " + c.table +
                               " (id);\n\n"))
          << ddl;
      ToolResult t = RunMysqlScript(db.name(), ddl);
      EXPECT_EQ(0, t.status) << t.output;
    }
    EXPECT_EQ("rv_node\tparent\trv_node\nrv_tree\tparent\trv_tree\n",
              MysqlQuery(db.name(), "select table_name, column_name, referenced_table_name from "
                                    "information_schema.key_column_usage where table_schema = database() and "
                                    "referenced_table_name is not null order by 1")
                  .output);
  }
}

// An index on a TEXT column (rv_doc.body): the targets that cannot index their large objects
// get a note and a script their parser reads; MySQL, which indexes a prefix, gets the index.
TEST_F(KeysRealTest, IndexOnALargeObjectColumn) {
  struct Target {
    const char* name;
    const char* dialect;  // empty: run on MariaDB
  };
  const Target targets[] = {{"ORA", "oracle"}, {"DB2", "db2"}, {"MSSQL", "tsql"}, {"SYBASE", "tsql"}, {"MYSQL", ""}};
  std::map<std::string, std::vector<std::string>> toParse;  // dialect: files
  for (const RealSource& source : RealSources()) {
    for (const Target& target : targets) {
      SCOPED_TRACE(source.dsn + " " + target.name);
      const std::string out = std::string("lob_") + target.name + "_" + source.dsn;
      mkdir(dir_.File(out).c_str(), 0777);
      RunResult r = RunTavro(
          dir_.path(),
          Args(Connect(source), {"/T=rv_doc", std::string("/TARGET=") + target.name, "/DDL", "/DIR=" + out}),
          odbc_.env());
      ASSERT_EQ(0, r.status) << r.out;
      const std::string path = dir_.File(out) + "/rv_doc_ddl.sql";
      const std::string ddl = Script(path);
      const bool mysql = *target.dialect == '\0';
      EXPECT_EQ(!mysql, Has(ddl, "-- Index ix_rv_doc_body not carried: body is a large-object column\n\n")) << ddl;
      EXPECT_EQ(mysql, Has(ddl, "CREATE INDEX ix_rv_doc_body ON rv_doc\n(body ASC);\n\n")) << ddl;
      if (mysql) {
        MariaScratchDatabase db;
        ToolResult t = RunMysqlScript(db.name(), ddl);
        EXPECT_EQ(0, t.status) << t.output;
        EXPECT_EQ("ix_rv_doc_body\n", MysqlQuery(db.name(), "select index_name from information_schema.statistics "
                                                            "where table_schema = database() and "
                                                            "index_name <> 'PRIMARY'")
                                          .output);
      } else {
        toParse[target.dialect].push_back(path);
      }
    }
  }
  for (const auto& [dialect, files] : toParse) {
    ToolResult t = ParseWithSqlfluff(dialect, files);
    EXPECT_EQ(0, t.status) << dialect << "\n" << t.output;
  }
}

}  // namespace
}  // namespace tavro::test
