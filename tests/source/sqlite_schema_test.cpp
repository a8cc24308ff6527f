// The CREATE TABLE texts SQLite3 keeps: checks and AUTOINCREMENT columns found by tokens, so
// that literals, quoted names, comments and nested parentheses never mislead the reading.
#include <gtest/gtest.h>

#include <string>

#include "source/sqlite_schema.h"

namespace tavro {
namespace {

// Each check as name|column|condition, joined by ";"; then "auto:" and the columns.
std::string Facts(const std::string& sql) {
  SqliteTableFacts facts;
  if (!ParseSqliteCreateTable(sql, facts)) return "refused";
  std::string out;
  for (const SqliteCheck& c : facts.checks) out += c.name + "|" + c.column + "|" + c.condition + ";";
  out += "auto:";
  for (const std::string& c : facts.autoIncrementColumns) out += c + ",";
  return out;
}

TEST(SqliteSchema, ChecksAndAutoIncrementColumnsAreReadByTokens) {
  const struct {
    const char* sql;
    const char* want;
  } cases[] = {
      {"CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, n INT CHECK (n > 0))", "|n|n > 0;auto:id,"},
      {"create table t(a int, constraint ck_a check ((a between 1 and 9) or a is null))",
       "ck_a||(a between 1 and 9) or a is null;auto:"},
      // A parenthesis, comma or keyword inside a literal, a quoted name or a comment.
      {"CREATE TABLE t (s TEXT CHECK (s <> 'x), check (y'), \"check\" INT, [a)b] INT CHECK ([a)b] < 3))",
       "|s|s <> 'x), check (y';|a)b|[a)b] < 3;auto:"},
      {"CREATE TABLE t (a INT /* check (a > 1) */ -- autoincrement\n, b INT CHECK (b/*x*/>--y\n2))",
       "|b|b > 2;auto:"},
      {"CREATE TABLE IF NOT EXISTS \"my t\" (`id` INTEGER PRIMARY KEY AUTOINCREMENT CONSTRAINT pos CHECK (`id` >= 0)"
       " DEFAULT (abs(-1)))",
       "pos|id|`id` >= 0;auto:id,"},
      {"CREATE TABLE t (a INT, b INT, CHECK (a < b), FOREIGN KEY (a) REFERENCES p)", "||a < b;auto:"},
      {"CREATE TABLE t (a TEXT DEFAULT 'it''s' CHECK (a <> 'it''s (not)'))", "|a|a <> 'it''s (not)';auto:"},
      // Texts SQLite3 could not have stored.
      {"CREATE TABLE t (a TEXT CHECK (a <> 'x)", "refused"},
      {"CREATE TABLE t (a INT CHECK ((a > 0))", "refused"},
      {"CREATE TABLE t AS SELECT 1 AS a", "refused"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, Facts(c.sql)) << c.sql;
}

}  // namespace
}  // namespace tavro
