// A run of many tables reads their keys, checks, defaults and comments ahead in a few
// catalog queries: its scripts are byte for byte those of the catalog queries made table by
// table ([common] catalogs_ahead=NO), for the PostgreSQL, MariaDB and SQLite3 sources.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "ddl/keys_run.h"
#include "support/harness.h"

namespace tavro::test {
namespace {

std::vector<std::string> Connect(const RealSource& source) {
  std::vector<std::string> args = {"/D=" + source.dsn};
  if (!source.user.empty()) args.push_back("/U=" + source.user);
  if (!source.password.empty()) args.push_back("/P=" + source.password);
  return args;
}

// Tables of every shape the scripts carry: composite, unique and foreign keys with each
// rule, a reference to itself and to a unique key, checks, defaults, comments, indexes, a
// table without any, and names a quote or case set apart. Each source's own dialect.
std::vector<std::string> Fixture(const std::string& dsn) {
  const bool pg = dsn == kPgDsn;
  const bool maria = dsn == kMariaDsn;
  std::vector<std::string> s = {
      "DROP TABLE IF EXISTS ahead_pair",
      "DROP TABLE IF EXISTS ahead_child",
      "DROP TABLE IF EXISTS ahead_parent",
      "DROP TABLE IF EXISTS ahead_plain",
      "DROP TABLE IF EXISTS ahead_node",
      "DROP TABLE IF EXISTS ahead_other",
      std::string("CREATE TABLE ahead_other (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(10) DEFAULT 'it''s', "
                  "qty INTEGER DEFAULT 42 CHECK (qty >= 0))"),
      std::string("CREATE TABLE ahead_parent (a INTEGER NOT NULL, b INTEGER NOT NULL, code VARCHAR(10), "
                  "note VARCHAR(20), made ") + (pg ? "TIMESTAMP DEFAULT now()" : maria ? "TIMESTAMP DEFAULT CURRENT_TIMESTAMP" : "TIMESTAMP DEFAULT CURRENT_TIMESTAMP") +
          ", CONSTRAINT pk_ahead_parent PRIMARY KEY (a, b), CONSTRAINT uk_ahead_parent_code UNIQUE (code), "
          "CONSTRAINT uk_ahead_parent_bn UNIQUE (b, note))",
      "CREATE UNIQUE INDEX ux_ahead_parent_note ON ahead_parent (note)",
      "CREATE INDEX ix_ahead_parent_ba ON ahead_parent (b, a)",
      std::string("CREATE TABLE ahead_child (id INTEGER NOT NULL, pa INTEGER, pb INTEGER, ref_code VARCHAR(10), "
                  "other_id INTEGER, CONSTRAINT pk_ahead_child PRIMARY KEY (id), "
                  "CONSTRAINT fk_ahead_child_parent FOREIGN KEY (pa, pb) REFERENCES ahead_parent (a, b) ON DELETE CASCADE, "
                  "CONSTRAINT fk_ahead_child_code FOREIGN KEY (ref_code) REFERENCES ahead_parent (code) ON DELETE SET NULL, "
                  "CONSTRAINT fk_ahead_child_other FOREIGN KEY (other_id) REFERENCES ahead_other (id) ON DELETE RESTRICT"
                  ") "),
      "CREATE INDEX ix_ahead_child_pb_pa ON ahead_child (pb, pa DESC)",
      "CREATE TABLE ahead_node (id INTEGER NOT NULL PRIMARY KEY, up INTEGER, "
      "CONSTRAINT fk_ahead_node_up FOREIGN KEY (up) REFERENCES ahead_node (id))",
      "CREATE TABLE ahead_plain (x INTEGER, y VARCHAR(5))",
  };
  // Two keys to the same table. (MariaDB's driver orders their rows by column position and
  // referenced table alone: which comes first changes from one call to the next, so its
  // scripts of such a table are not the same twice, whichever way the catalogs are read.)
  if (!maria) {
    s.push_back("CREATE TABLE ahead_pair (id INTEGER NOT NULL PRIMARY KEY, first_id INTEGER, second_id INTEGER, "
                "CONSTRAINT fk_ahead_pair_b FOREIGN KEY (second_id) REFERENCES ahead_other (id), "
                "CONSTRAINT fk_ahead_pair_a FOREIGN KEY (first_id) REFERENCES ahead_other (id))");
  }
  if (pg) {
    s.insert(s.begin(), "DROP TABLE IF EXISTS \"ahead_Mixed\"");
    s.push_back("CREATE TABLE \"ahead_Mixed\" (\"Id\" INTEGER GENERATED ALWAYS AS IDENTITY PRIMARY KEY, v TEXT)");
    s.push_back("COMMENT ON TABLE ahead_parent IS 'Parents, with ''quotes'''");
    s.push_back("CREATE INDEX ix_ahead_other_hash ON ahead_other USING hash (name)");
    s.push_back("CREATE INDEX ix_ahead_other_lower ON ahead_other (lower(name) DESC, qty)");
    s.push_back("CREATE UNIQUE INDEX ux_ahead_other_incl ON ahead_other (qty) INCLUDE (name)");
    s.push_back("CLUSTER ahead_parent USING ix_ahead_parent_ba");
    s.push_back("COMMENT ON COLUMN ahead_parent.code IS 'The code'");
    s.push_back("COMMENT ON COLUMN ahead_child.pa IS 'First'");
  }
  if (maria) {
    s.insert(s.begin(), "DROP TABLE IF EXISTS ahead_kinds");
    s.push_back("CREATE TABLE ahead_kinds (id INTEGER NOT NULL AUTO_INCREMENT PRIMARY KEY, e ENUM('a','b'), "
                "t TEXT, FULLTEXT INDEX ft_ahead_kinds (t)) COMMENT='Kinds'");
    s.push_back("ALTER TABLE ahead_parent COMMENT = 'Parents, with ''quotes'''");
    s.push_back("ALTER TABLE ahead_parent MODIFY code VARCHAR(10) COMMENT 'The code'");
  }
  return s;
}

class CatalogsAheadTest : public ::testing::Test {
 protected:
  CatalogsAheadTest() : odbc_(dir_.path()) {}
  void SetUp() override {
    REQUIRE_REAL_SOURCES();
    ASSERT_TRUE(odbc_.AddRealDsns());
  }
  TempDir dir_;
  OdbcConfig odbc_;
};

TEST_F(CatalogsAheadTest, ScriptsEqualThoseOfTheQueriesTableByTable) {
  for (const RealSource& source : RealSources()) {
    SCOPED_TRACE(source.dsn);
    {
      OdbcSession session(odbc_, source);
      ASSERT_TRUE(session.ok()) << session.error();
      ASSERT_TRUE(session.ExecuteAll(Fixture(source.dsn))) << session.error();
    }
    for (const char* target : {"MYSQL", "ORA", "DB2", "MSSQL"}) {
      SCOPED_TRACE(target);
      std::string outs[2];
      std::string consoles[2];
      for (int perTable = 0; perTable < 2; ++perTable) {
        const std::string cwd = dir_.File(source.dsn + "_" + target + (perTable ? "_per_table" : "_ahead"));
        mkdir(cwd.c_str(), 0777);
        mkdir((cwd + "/out").c_str(), 0777);
        KeyValues env = odbc_.env();
        if (perTable) WriteFile(cwd + "/tavro.ini", "[common]\ncatalogs_ahead=NO\n");
        // Both the list and the tables' own scripts: every file a target's run writes.
        RunResult r = RunTavro(cwd, Args(Connect(source), {"/T=ahead%", "/TARGET=" + std::string(target), "/DDL",
                                                           "/DIR=out"}),
                               env);
        EXPECT_EQ(0, r.status) << r.out;
        outs[perTable] = cwd + "/out/";
        consoles[perTable] = std::regex_replace(r.out, std::regex("[0-9]+[.,][0-9]+ s"), "T s");
      }
      EXPECT_EQ(consoles[1], consoles[0]);
      const std::vector<std::string> files = ListDir(outs[0]);
      EXPECT_EQ(ListDir(outs[1]), files);
      EXPECT_GE(files.size(), 6u);
      bool keys = false;
      for (const std::string& f : files) {
        if (f.size() < 4 || f.substr(f.size() - 4) != ".sql") continue;
        const std::string ahead = Script(outs[0] + f);
        EXPECT_EQ(Script(outs[1] + f), ahead) << f;
        keys = keys || Has(ahead, "FOREIGN KEY");
      }
      EXPECT_TRUE(keys) << "no foreign key written";
    }
  }
}

// What the export's description takes from the catalog (a PostgreSQL numeric without
// precision, a SQLite3 declared decimal) is the same read ahead as table by table, also for
// a table whose name only the catalog's own case finds; every file of the run is the same.
TEST_F(CatalogsAheadTest, ExportedDescriptionsEqualThoseOfTheQueriesTableByTable) {
  for (const RealSource& source : RealSources()) {
    if (source.dsn == kMariaDsn) continue;  // describes its types whole
    SCOPED_TRACE(source.dsn);
    const bool pg = source.dsn == kPgDsn;
    {
      OdbcSession session(odbc_, source);
      ASSERT_TRUE(session.ok()) << session.error();
      std::vector<std::string> fixture = {
          "DROP TABLE IF EXISTS described_low",
          "DROP TABLE IF EXISTS \"described_Mixed\"",
          std::string("CREATE TABLE described_low (id INTEGER NOT NULL PRIMARY KEY, n ") +
              (pg ? "NUMERIC" : "DECIMAL(30,12)") + ", d NUMERIC(10,2))",
          std::string("CREATE TABLE \"described_Mixed\" (\"Id\" INTEGER NOT NULL PRIMARY KEY, n ") +
              (pg ? "NUMERIC" : "DECIMAL(30,12)") + ")",
          "INSERT INTO described_low VALUES (1, 12345.678901234567, 1.5)",
          "INSERT INTO \"described_Mixed\" VALUES (1, 12345.678901234567)",
      };
      ASSERT_TRUE(session.ExecuteAll(fixture)) << session.error();
    }
    std::string outs[2];
    for (int perTable = 0; perTable < 2; ++perTable) {
      const std::string cwd = dir_.File(source.dsn + (perTable ? "_described_per_table" : "_described_ahead"));
      mkdir(cwd.c_str(), 0777);
      if (perTable) WriteFile(cwd + "/tavro.ini", "[common]\ncatalogs_ahead=NO\n");
      RunResult r = RunTavro(cwd, Args(Connect(source), {"/T=described%", "/TARGET=MYSQL", "/DIR=out"}), odbc_.env());
      EXPECT_EQ(0, r.status) << r.out;
      outs[perTable] = cwd + "/out/";
    }
    const std::vector<std::string> files = ListDir(outs[0]);
    EXPECT_EQ(ListDir(outs[1]), files);
    for (const std::string& f : files) {
      if (f == "tavro.log") continue;
      // Every file's time stamp line (-- / # / rem) is the run's own.
      const auto text = [](const std::string& path) {
        return std::regex_replace(ReadFile(path), std::regex("Timestamp: [^\r\n]*"), "Timestamp: T");
      };
      EXPECT_EQ(text(outs[1] + f), text(outs[0] + f)) << f;
    }
    // Both tables' n keep every digit the catalog allows, whatever the case of their names.
    for (const char* table : {"described_low", "described_mixed"}) {  // the files' names
      SCOPED_TRACE(table);
      const std::string prefix = pg ? "public_" : "";
      const std::string create = ReadFile(outs[0] + prefix + table + "_create.sql");
      EXPECT_TRUE(Has(create, pg ? "  n DECIMAL(65,12)" : "  n DECIMAL(30,12)")) << create;
      EXPECT_TRUE(Has(ReadFile(outs[0] + prefix + table + ".txt"), "12345.678901234567")) << table;
    }
  }
}

}  // namespace
}  // namespace tavro::test
