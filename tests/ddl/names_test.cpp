// A table is named one way everywhere: the tables language (a word DB2 reserves) and kn_track
// of each real source (tests/fixtures/<source>/95_keys_names.sql), named with their owner
// (PostgreSQL's public is a word Oracle, SQL Server and Sybase reserve), are exported for the
// targets that cannot run here. Their scripts go through the dialect parser, and every table
// that a statement, foreign key, index or loader file names is one that a script creates.
#include <gtest/gtest.h>

#include <regex>
#include <set>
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

std::string Owner(const std::string& dsn) {
  if (dsn == kPgDsn) return "public";
  if (dsn == kMariaDsn) return EnvValue("TAVRO_MARIA_DB");
  return "";
}

// The names the pattern's first group catches in the text.
std::vector<std::string> Names(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) names.push_back((*it)[1]);
  return names;
}

TEST(TableNames, EveryReferenceNamesATableTheScriptsCreate) {
  REQUIRE_REAL_SOURCES();
  TempDir dir;
  OdbcConfig odbc(dir.path());
  ASSERT_TRUE(odbc.AddRealDsns());
  const struct {
    const char* target;
    const char* dialect;
  } targets[] = {{"ORA", "oracle"}, {"DB2", "db2"}, {"MSSQL", "tsql"}, {"SYBASE", "tsql"}};
  const std::regex created(R"(CREATE TABLE (\S+)\n)");
  // Statements, foreign keys, indexes, comments, statistics, SQL*Loader, DB2 and BCP loads.
  const std::vector<std::regex> references = {
      std::regex(R"(ALTER TABLE (\S+) ADD)"),         std::regex(R"(REFERENCES (\S+) \()"),
      std::regex(R"(INDEX \S+ ON (\S+)\r?\n)"),          std::regex(R"(COMMENT ON TABLE (\S+) )"),
      std::regex(R"(RUNSTATS ON TABLE (\S+) )"),      std::regex(R"(INTO TABLE (\S+)\r?\n)"),
      std::regex(R"(insert into (\S+?)'?\r?\n)"),     std::regex(R"(DROP TABLE (\S+);)"),
      std::regex(R"(bcp(?:\.exe)? '?[^ .']*\.(\S+?)'? in )"),
  };
  for (const RealSource& source : RealSources()) {
    const std::string owner = Owner(source.dsn);
    const std::string prefix = owner.empty() ? std::string() : owner + ".";
    for (const auto& t : targets) {
      SCOPED_TRACE(source.dsn + " " + t.target);
      const std::string out = std::string("out_") + source.dsn + "_" + t.target;
      RunResult r = RunTavro(dir.path(),
                             Args(Connect(source), {"/T=" + prefix + "language," + prefix + "kn_track",
                                                    std::string("/TARGET=") + t.target, "/DIR=" + out}),
                             odbc.env());
      ASSERT_EQ(0, r.status) << r.out;
      std::set<std::string> tables;
      std::vector<std::string> scripts;
      std::string all;
      for (const std::string& name : ListDir(dir.File(out))) {
        const std::string path = dir.File(out) + "/" + name;
        const std::string text = ReadFile(path);
        if (name.size() > 8 && name.substr(name.size() - 8) == "_ddl.sql") {
          scripts.push_back(path);
          for (const std::string& table : Names(text, created)) tables.insert(table);
          // DB2 and SQL Server make a primary key only over columns declared NOT NULL.
          for (const std::string& key : Names(text, std::regex(R"(PRIMARY KEY \(([^)]*)\))"))) {
            for (const std::string& column : Names(key, std::regex(R"(([^, ]+))"))) {
              EXPECT_TRUE(std::regex_search(text, std::regex("\n  " + column + " [^\n]* NOT NULL,?\n"))) << column << "\n"
                                                                                                          << text;
            }
          }
        }
        if (name != "tavro.log") all += text;
      }
      ASSERT_EQ(2u, tables.size()) << all;
      size_t seen = 0;
      for (const std::regex& pattern : references) {
        for (const std::string& table : Names(all, pattern)) {
          ++seen;
          EXPECT_EQ(1u, tables.count(table)) << table << " is not created\n" << all;
        }
      }
      // What these targets have no form for is named: MariaDB's ON UPDATE, the numbered keys.
      if (source.dsn == kMariaDsn) {
        EXPECT_TRUE(Has(all, "-- On update of column stamp not carried: current_timestamp()\n\n")) << all;
        EXPECT_TRUE(Has(all, "-- Default of column id not carried: AUTO_INCREMENT\n\n")) << all;
      }
      if (source.dsn == kSqliteDsn) { EXPECT_TRUE(Has(all, "-- Default of column id not carried: AUTOINCREMENT\n\n")) << all; }
      // DB2 updates a referenced key only under NO ACTION or RESTRICT.
      if (std::string(t.target) == "DB2" && source.dsn != kSqliteDsn) {
        EXPECT_TRUE(Has(all, "-- Update rule of foreign key not carried: ON UPDATE CASCADE\n\n")) << all;
        EXPECT_FALSE(Has(all, "ON UPDATE CASCADE;")) << all;
      }
      // Both tables' statements and loads, and the foreign key, were found.
      EXPECT_LE(5u, seen) << all;
      ToolResult parsed = ParseWithSqlfluff(t.dialect, scripts);
      EXPECT_EQ(0, parsed.status) << parsed.output;
    }
  }
}

}  // namespace
}  // namespace tavro::test
