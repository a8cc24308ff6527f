// The table of targets: each target's row is found by its kind and by its /TARGET words,
// and a run without a target reads the no-target row.
#include <gtest/gtest.h>

#include <string>

#include "options/run_options.h"
#include "targets/identifiers.h"
#include "targets/targets.h"

namespace tavro {
namespace {

TEST(Targets, EachRowIsFoundByItsKindAndWords) {
  struct Case {
    const char* word;
    DbmsKind kind;
    const char* name;
    char open;
    char close;
  };
  const Case kCases[] = {
      {"DB2", kDbmsDb2, "IBM DB2", '"', '"'},          {"db2", kDbmsDb2, "IBM DB2", '"', '"'},
      {"ORA", kDbmsOracle, "Oracle", '"', '"'},        {"oracle", kDbmsOracle, "Oracle", '"', '"'},
      {"MSSQL", kDbmsSqlServer, "Microsoft SQL Server", '[', ']'},
      {"Sybase", kDbmsSybase, "Sybase", '"', '"'},     {"mysql", kDbmsMySql, "MySQL", '`', '`'},
      {"PG", kDbmsPostgres, "PostgreSQL", '"', '"'},   {"postgresql", kDbmsPostgres, "PostgreSQL", '"', '"'},
  };
  for (const Case& c : kCases) {
    const TargetDbms* byWord = FindTargetByWord(c.word);
    ASSERT_NE(nullptr, byWord) << c.word;
    EXPECT_EQ(byWord, FindTarget(c.kind)) << c.word;
    EXPECT_EQ(c.kind, byWord->kind) << c.word;
    EXPECT_STREQ(c.name, byWord->displayName) << c.word;
    EXPECT_EQ(c.open, byWord->names.openQuote) << c.word;
    EXPECT_EQ(c.close, byWord->names.closeQuote) << c.word;
  }
  for (const char* word : {"", "SYB", "Postgres", "PGSQL", "ORACLE9"}) EXPECT_EQ(nullptr, FindTargetByWord(word)) << word;
  for (DbmsKind kind : {kDbmsUndefined, kDbmsAccess, kDbmsAdvantage}) EXPECT_EQ(nullptr, FindTarget(kind)) << kind;
}

TEST(Targets, ChosenTargetSetsKindNameAndRowTogether) {
  RunOptions options;
  EXPECT_EQ(&NoTarget(), &options.Target());
  EXPECT_FALSE(options.HasTarget());
  ChooseTarget(options, FindTarget(kDbmsSybase));
  EXPECT_EQ(kDbmsSybase, options.target);
  EXPECT_EQ("Sybase", options.targetName);
  EXPECT_STREQ("\nGO", options.Target().statementTerminator);
  ChooseTarget(options, nullptr);
  EXPECT_FALSE(options.HasTarget());
  EXPECT_EQ("", options.targetName);
  EXPECT_EQ(&NoTarget(), &options.Target());
}

// The rule words a row gives its foreign keys and the loader file it names: a row that
// lost one would change the scripts of its target.
TEST(Targets, RuleWordsAndLoaderFiles) {
  struct Case {
    DbmsKind kind;
    size_t ruleWords;
    const char* loaderFile;
  };
  const Case kCases[] = {
      {kDbmsDb2, 4, nullptr}, {kDbmsOracle, 4, ".ctl"}, {kDbmsSqlServer, 0, ".fmt"},
      {kDbmsSybase, 0, nullptr}, {kDbmsMySql, 4, ".ldi"}, {kDbmsPostgres, 5, "_copy.sql"},
  };
  for (const Case& c : kCases) {
    const TargetDbms& row = *FindTarget(c.kind);
    EXPECT_EQ(c.ruleWords, row.deleteRuleWords.count) << c.kind;
    if (c.loaderFile == nullptr) {
      EXPECT_EQ(nullptr, row.loaderFileSuffix) << c.kind;
    } else {
      ASSERT_NE(nullptr, row.loaderFileSuffix) << c.kind;
      EXPECT_STREQ(c.loaderFile, row.loaderFileSuffix) << c.kind;
      EXPECT_NE(nullptr, row.loaderFileKind) << c.kind;
    }
  }
}

}  // namespace
}  // namespace tavro
