// What SQLite3 keeps only in the CREATE TABLE text of sqlite_master: check constraints and
// AUTOINCREMENT columns. The text is read with a tokenizer of SQLite's lexical rules (string
// literals, the four identifier quotes, both comment forms, nested parentheses), so a
// parenthesis, comma or keyword inside a literal, a quoted name or a comment never counts.
#pragma once

#include <string>
#include <vector>

namespace tavro {

struct SqliteCheck {
  std::string name;       // the CONSTRAINT name; empty when the check has none
  std::string column;     // the column a column constraint belongs to; empty for a table constraint
  std::string condition;  // the text between the parentheses, comments left out
};

struct SqliteTableFacts {
  std::vector<SqliteCheck> checks;              // in the order the text has them
  std::vector<std::string> autoIncrementColumns;  // INTEGER PRIMARY KEY AUTOINCREMENT columns
};

// Reads a CREATE TABLE statement; false (facts empty) when the text is not one SQLite3 could
// have stored (unclosed literal, quote or comment, unbalanced parentheses, no column list).
bool ParseSqliteCreateTable(const std::string& sql, SqliteTableFacts& facts);

}  // namespace tavro
