// Keys and names in the MySQL target: the tables language and kn_track of each real source
// (tests/fixtures/<source>/95_keys_names.sql), named with their owner and moved to another
// database by /OSN, are created and loaded by their shell scripts on the test MariaDB server,
// and read back from its catalog: NOT NULL, current-time defaults, the AUTO_INCREMENT column
// and its counter after the loaded rows, foreign keys with their rules, SQLite3 checks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "../export/export_run.h"
#include "support/harness.h"
#include "support/sql_check.h"

namespace tavro::test {
namespace {

struct Expected {
  std::string owner;    // the owner the tables are named with
  std::string columns;  // table, column, nullable, default, extra
  std::string checks;   // the check clauses
  std::string foreignKey = "kn_track\tlang_id\tlanguage\tid\tCASCADE\tSET NULL\n";
};

const std::map<std::string, Expected>& Cases() {
  static const std::map<std::string, Expected> cases = {
      {kMariaDsn,
       {EnvValue("TAVRO_MARIA_DB"),
        "kn_track\tid\tNO\tNULL\t\n"
        "kn_track\tlang_id\tYES\tNULL\t\n"
        "kn_track\ttitle\tNO\tNULL\t\n"
        "kn_track\tstamp\tNO\tcurrent_timestamp()\ton update current_timestamp()\n"
        "kn_track\tmade\tYES\tcurrent_timestamp(3)\t\n"
        "language\tid\tNO\tNULL\tauto_increment\n"
        "language\tname\tNO\tNULL\t\n",
        ""}},
      {kPgDsn,
       {"public",
        "kn_track\tid\tNO\tNULL\tauto_increment\n"
        "kn_track\tlang_id\tYES\tNULL\t\n"
        "kn_track\ttitle\tNO\tNULL\t\n"
        "kn_track\tmade\tYES\tcurrent_timestamp(3)\t\n"
        "language\tid\tNO\tNULL\tauto_increment\n"
        "language\tname\tNO\tNULL\t\n",
        ""}},
      {kSqliteDsn,
       {"",
        "kn_track\tid\tNO\tNULL\t\n"
        "kn_track\tlang_id\tYES\tNULL\t\n"
        "kn_track\ttitle\tNO\tNULL\t\n"
        "kn_track\tqty\tYES\tNULL\t\n"
        "language\tid\tNO\tNULL\tauto_increment\n"
        "language\tname\tNO\tNULL\t\n",
        "`qty` >= 0\n`qty` < 1000 or `title` <> 'x, (y'\n",
        // The key has no column list in the source; it refers to the primary key.
        "kn_track\tlang_id\tlanguage\tid\tRESTRICT\tSET NULL\n"}},
  };
  return cases;
}

class KeysNamesRoundTrip : public ::testing::Test {
 protected:
  KeysNamesRoundTrip() : odbc_(dir_.path()) {}
  KeyValues ClientEnv() {
    KeyValues env = odbc_.env();
    env.emplace_back("HOME", MakeMariaClientHome(dir_.File("home")));
    return env;
  }
  TempDir dir_;
  OdbcConfig odbc_;
};

TEST_F(KeysNamesRoundTrip, KeysDefaultsAndCountersArriveInMysqlFromEverySource) {
  REQUIRE_REAL_SOURCES();
  if (!MariaAvailable()) GTEST_FAIL() << "the test MariaDB server is needed";
  ASSERT_TRUE(odbc_.AddRealDsns());
  const KeyValues env = ClientEnv();
  for (const RealSource& source : RealSources()) {
    SCOPED_TRACE(source.dsn);
    const Expected& want = Cases().at(source.dsn);
    MariaScratchDatabase db;
    const std::string work = dir_.File(source.dsn);
    mkdir(work.c_str(), 0777);
    WriteFile(work + "/tavro.ini", "[mysql]\ndatabase=" + db.name() + "\n");
    const std::string prefix = want.owner.empty() ? std::string() : want.owner + ".";
    RunResult r = RunTavro(work,
                           Join(ConnectArgs(source), {"/T=" + prefix + "language," + prefix + "kn_track",
                                                      "/TARGET=MySQL", "/OF=TAB", "/OSN=" + db.name(), "/DIR=out"}),
                           odbc_.env());
    ASSERT_EQ(0, r.status) << r.out;
    std::string base = db.name() + "_";
    for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string table : {"language", "kn_track"}) {
      RunResult load = RunProgram("/bin/sh", work + "/out", {base + table + ".sh", "all"}, env);
      ASSERT_EQ(0, load.status) << table << "\n" << load.out;
      EXPECT_FALSE(Contains(load.out, "Warning")) << table << "\n" << load.out;
    }

    EXPECT_EQ(want.columns, MysqlQuery(db.name(), "select table_name, column_name, is_nullable, column_default, extra "
                                                  "from information_schema.columns where table_schema = database() "
                                                  "order by table_name, ordinal_position")
                                .output);
    // The foreign key names the table the script created, with the rules of the source.
    EXPECT_EQ(want.foreignKey,
              MysqlQuery(db.name(), "select k.table_name, k.column_name, k.referenced_table_name, "
                                    "k.referenced_column_name, r.update_rule, r.delete_rule from "
                                    "information_schema.key_column_usage k join "
                                    "information_schema.referential_constraints r on r.constraint_schema = "
                                    "k.constraint_schema and r.constraint_name = k.constraint_name where "
                                    "k.table_schema = database() and k.referenced_table_name is not null")
                  .output);
    EXPECT_EQ(want.checks, MysqlQuery(db.name(), "select check_clause from information_schema.check_constraints "
                                                 "where constraint_schema = database() order by constraint_name")
                               .output);
    // The rows arrive, and the counter goes on after the largest loaded key.
    EXPECT_EQ("0\tzero\n1\ten\n7\tde\n", MysqlQuery(db.name(), "select id, name from language order by id").output);
    EXPECT_EQ("1\t7\ta\n", MysqlQuery(db.name(), "select id, lang_id, title from kn_track").output);
    ToolResult added = RunMysqlScript(db.name(), "insert into language (name) values ('fr');");
    ASSERT_EQ(0, added.status) << added.output;
    EXPECT_EQ("8\n", MysqlQuery(db.name(), "select id from language where name = 'fr'").output);
  }
}

// From a MySQL-family source the MySQL target gets ENUM, SET and YEAR as the source has them,
// and its FULLTEXT and SPATIAL indexes as such.
TEST_F(KeysNamesRoundTrip, OwnTypesAndIndexKindsOfAMysqlFamilySource) {
  REQUIRE_REAL_SOURCES();
  if (!MariaAvailable()) GTEST_FAIL() << "the test MariaDB server is needed";
  ASSERT_TRUE(odbc_.AddRealDsns());
  const KeyValues env = ClientEnv();
  RealSource source;
  for (const RealSource& s : RealSources()) {
    if (s.dsn == kMariaDsn) source = s;
  }
  MariaScratchDatabase db;
  const std::string work = dir_.File("own");
  mkdir(work.c_str(), 0777);
  WriteFile(work + "/tavro.ini", "[mysql]\ndatabase=" + db.name() + "\n");
  RunResult r = RunTavro(work, Join(ConnectArgs(source), {"/T=kn_doc,kn_geo", "/TARGET=MySQL", "/DIR=out"}), odbc_.env());
  ASSERT_EQ(0, r.status) << r.out;
  for (const std::string table : {"kn_doc", "kn_geo"}) {
    RunResult load = RunProgram("/bin/sh", work + "/out", {table + ".sh", "all"}, env);
    ASSERT_EQ(0, load.status) << table << "\n" << load.out;
    EXPECT_FALSE(Contains(load.out, "Warning")) << table << "\n" << load.out;
  }
  EXPECT_EQ("kn_doc\tmood\tenum('calm','loud')\tNO\t'calm'\n"
            "kn_doc\ttags\tset('a','b','c')\tYES\tNULL\n"
            "kn_doc\tmade\tyear(4)\tYES\tNULL\n"
            "kn_geo\tplace\tpoint\tNO\tNULL\n",
            MysqlQuery(db.name(), "select table_name, column_name, column_type, is_nullable, column_default from "
                                  "information_schema.columns where table_schema = database() and data_type in "
                                  "('enum', 'set', 'year', 'point') order by table_name, ordinal_position")
                .output);
  EXPECT_EQ("kn_doc\tft_kn_doc_body\tFULLTEXT\nkn_geo\tsp_kn_geo_place\tSPATIAL\n",
            MysqlQuery(db.name(), "select table_name, index_name, index_type from information_schema.statistics "
                                  "where table_schema = database() and index_name <> 'PRIMARY' order by 1")
                .output);
  EXPECT_EQ("1\tsome words\tloud\ta,c\t2024\n2\tNULL\tcalm\t\tNULL\n",
            MysqlQuery(db.name(), "select id, body, mood, tags, made from kn_doc order by id").output);
  EXPECT_EQ("1\n", MysqlQuery(db.name(), "select id from kn_doc where match (body) against ('words')").output);
}

}  // namespace
}  // namespace tavro::test
