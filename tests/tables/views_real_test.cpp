// View definition scripts from the real PostgreSQL, MariaDB and SQLite3 sources (fixture
// views in tests/fixtures/<source>/60_views.sql): which views a template finds, where their
// scripts go, and that each script is one statement the terminator ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"
#include "tables/tables_helpers.h"

namespace tavro::test {
namespace {

class RealViews : public ::testing::Test {
 protected:
  RealViews() : config_(configDir_.path()) { config_.AddRealDsns(); }

  RunResult Run(const RealSource& s, std::vector<std::string> args) {
    std::vector<std::string> all = {"/D=" + s.dsn};
    if (!s.user.empty()) all.push_back("/U=" + s.user);
    if (!s.password.empty()) all.push_back("/P=" + s.password);
    all.insert(all.end(), args.begin(), args.end());
    return RunTavro(cwd_.path(), all, config_.env());
  }
  std::string Script(const std::string& name) { return WithoutTimestamp(ReadFile(cwd_.File(name)), "-- "); }

  TempDir configDir_;
  OdbcConfig config_;
  TempDir cwd_;
};

constexpr const char* kHead = "-- View definition script\n-- Tavro Pro 2.9.2\n-- Timestamp: T\n\n";

TEST_F(RealViews, EachSourceWritesOneScriptPerView) {
  REQUIRE_REAL_SOURCES();
  struct Case {
    std::string dsn;
    std::string spec;      // /V value
    std::string progress;  // the template as shown
    std::string people;    // file of vw_people and its expected body
    std::string peopleBody;
    std::string quoted;
    std::string quotedBody;
  };
  const Case cases[] = {
      {"tavro_pg", "public.vw_*", "public.vw_%", "public_vw_people.sql",
       "CREATE VIEW public.vw_people AS\n SELECT vw_base.id,\n    vw_base.name\n   FROM vw_base\n"
       "  WHERE (vw_base.id > 1);",
       "public_vw_quoted.sql",
       "CREATE VIEW public.vw_quoted AS\n SELECT vw_base.name\n   FROM vw_base\n"
       "  WHERE ((vw_base.name)::text <> 'it''s'::text);"},
      {"tavro_maria", "tavro_test.vw_*", "tavro_test.vw_%", "tavro_test_vw_people.sql",
       "CREATE VIEW tavro_test.vw_people AS\nselect `tavro_test`.`vw_base`.`id` AS `id`,"
       "`tavro_test`.`vw_base`.`name` AS `name` from `tavro_test`.`vw_base` where "
       "`tavro_test`.`vw_base`.`id` > 1;",
       "tavro_test_vw_quoted.sql",
       "CREATE VIEW tavro_test.vw_quoted AS\nselect `tavro_test`.`vw_base`.`name` AS `name` from "
       "`tavro_test`.`vw_base` where `tavro_test`.`vw_base`.`name` <> 'it\\'s';"},
      // SQLite3 keeps the whole statement and has no owner.
      {"tavro_sqlite", "vw_*", "vw_%", "vw_people.sql",
       "CREATE VIEW vw_people AS SELECT id, name FROM vw_base WHERE id > 1;", "vw_quoted.sql",
       "CREATE VIEW vw_quoted AS SELECT name FROM vw_base WHERE name <> 'it''s';"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dsn);
    RealSource source;
    for (const RealSource& s : RealSources()) {
      if (s.dsn == c.dsn) source = s;
    }
    RunResult r = Run(source, {"/V=" + c.spec});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nExtracting of view definitions (template " + c.progress + ")...Ok (2 views)\n"))
        << r.out;
    EXPECT_EQ(kHead + c.peopleBody, Script(c.people));
    EXPECT_EQ(kHead + c.quotedBody, Script(c.quoted));
  }
}

TEST_F(RealViews, TemplatesMatchNamesInAnyCaseAndMissHonestly) {
  REQUIRE_REAL_SOURCES();
  for (const RealSource& source : RealSources()) {
    SCOPED_TRACE(source.dsn);
    TempDir fresh;
    std::vector<std::string> args = {"/D=" + source.dsn, "/V=VW_PEOPLE,nosuch_view*"};
    if (!source.user.empty()) args.push_back("/U=" + source.user);
    if (!source.password.empty()) args.push_back("/P=" + source.password);
    RunResult r = RunTavro(fresh.path(), args, config_.env());
    // A view template that matches nothing ends the run with 1.
    EXPECT_EQ(1, r.status) << r.out;
    // The MySQL family compares names as its server is set up to (here without case).
    EXPECT_TRUE(Contains(r.out, "(template VW_PEOPLE)...Ok (1 views)\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "(template nosuch_view%)...Ok (0 views)\n")) << r.out;
  }
}

}  // namespace
}  // namespace tavro::test
