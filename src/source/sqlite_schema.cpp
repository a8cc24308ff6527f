#include "source/sqlite_schema.h"

#include <cctype>
#include <cstddef>

#include "core/text.h"

namespace tavro {

namespace {

enum class TokenKind { kWord, kQuotedName, kString, kPunct };

struct Token {
  TokenKind kind;
  std::string text;   // as written
  std::string value;  // a name without its quotes (quotes inside undoubled); else the text
  bool gapBefore;     // blanks or a comment stood before it
};

bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// The closing quote of a quoted token starting at text[at]; npos when it is not closed. A
// doubled closing quote (except for "[...]") stands for one inside.
size_t QuoteEnd(const std::string& text, size_t at, char close, bool doubles) {
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] != close) continue;
    if (doubles && i + 1 < text.size() && text[i + 1] == close) {
      ++i;
      continue;
    }
    return i;
  }
  return std::string::npos;
}

bool Tokenize(const std::string& sql, std::vector<Token>& tokens) {
  bool gap = false;
  size_t i = 0;
  while (i < sql.size()) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
      gap = true;
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      const size_t end = sql.find('\n', i);
      i = end == std::string::npos ? sql.size() : end + 1;
      gap = true;
      continue;
    }
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      // SQLite ends an unclosed block comment at the end of the text.
      const size_t end = sql.find("*/", i + 2);
      i = end == std::string::npos ? sql.size() : end + 2;
      gap = true;
      continue;
    }
    Token t{TokenKind::kPunct, {}, {}, gap};
    gap = false;
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : static_cast<char>(c);
      const size_t end = QuoteEnd(sql, i, close, c != '[');
      if (end == std::string::npos) return false;
      t.kind = c == '\'' ? TokenKind::kString : TokenKind::kQuotedName;
      t.text = sql.substr(i, end - i + 1);
      t.value.reserve(end - i);
      for (size_t k = i + 1; k < end; ++k) {
        t.value.push_back(sql[k]);
        if (c != '[' && sql[k] == close) ++k;
      }
      i = end + 1;
    } else if (IsWordChar(c)) {
      size_t end = i;
      while (end < sql.size() && IsWordChar(static_cast<unsigned char>(sql[end]))) ++end;
      t.kind = TokenKind::kWord;
      t.text = sql.substr(i, end - i);
      t.value = t.text;
      i = end;
    } else {
      t.text = std::string(1, static_cast<char>(c));
      t.value = t.text;
      ++i;
    }
    tokens.push_back(std::move(t));
  }
  return true;
}

bool IsPunct(const Token& t, char c) { return t.kind == TokenKind::kPunct && t.text[0] == c; }
bool IsWord(const Token& t, const char* word) { return t.kind == TokenKind::kWord && EqualsNoCase(t.text, word); }

// The index of the ")" that closes the "(" at open; npos when there is none.
size_t Closing(const std::vector<Token>& tokens, size_t open) {
  int depth = 0;
  for (size_t i = open; i < tokens.size(); ++i) {
    if (IsPunct(tokens[i], '(')) ++depth;
    if (IsPunct(tokens[i], ')') && --depth == 0) return i;
  }
  return std::string::npos;
}

// The tokens strictly between two positions as one text, a blank where the statement had
// blanks or a comment.
std::string Joined(const std::vector<Token>& tokens, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to; ++i) {
    if (i > from && tokens[i].gapBefore) text.push_back(' ');
    text += tokens[i].text;
  }
  return text;
}

// A column definition or table constraint: tokens [from, to) of the column list.
bool ReadElement(const std::vector<Token>& tokens, size_t from, size_t to, SqliteTableFacts& facts) {
  if (from >= to) return false;
  const Token& first = tokens[from];
  const bool tableConstraint = IsWord(first, "CONSTRAINT") || IsWord(first, "PRIMARY") ||
                               IsWord(first, "UNIQUE") || IsWord(first, "CHECK") || IsWord(first, "FOREIGN");
  std::string column;
  size_t i = from;
  if (!tableConstraint) {
    column = first.value;
    ++i;
  }
  std::string pendingName;
  for (; i < to; ++i) {
    const Token& t = tokens[i];
    if (IsPunct(t, '(')) {
      const size_t close = Closing(tokens, i);
      if (close == std::string::npos || close >= to) return false;
      i = close;
      continue;
    }
    if (IsWord(t, "CONSTRAINT")) {
      if (i + 1 >= to) return false;
      pendingName = tokens[++i].value;
      continue;
    }
    if (IsWord(t, "CHECK") && i + 1 < to && IsPunct(tokens[i + 1], '(')) {
      const size_t close = Closing(tokens, i + 1);
      if (close == std::string::npos || close >= to) return false;
      facts.checks.push_back({pendingName, column, Joined(tokens, i + 2, close)});
      pendingName.clear();
      i = close;
      continue;
    }
    if (!column.empty() && IsWord(t, "AUTOINCREMENT")) facts.autoIncrementColumns.push_back(column);
  }
  return true;
}

}  // namespace

bool ParseSqliteCreateTable(const std::string& sql, SqliteTableFacts& facts) {
  facts = SqliteTableFacts{};
  std::vector<Token> tokens;
  if (!Tokenize(sql, tokens)) return false;
  // CREATE [TEMP] TABLE [IF NOT EXISTS] name ( ... ): the column list is the first
  // parenthesis after TABLE (a table made AS SELECT has none).
  size_t i = 0;
  while (i < tokens.size() && !IsWord(tokens[i], "TABLE")) ++i;
  while (i < tokens.size() && !IsPunct(tokens[i], '(') && !IsWord(tokens[i], "AS")) ++i;
  if (i >= tokens.size() || !IsPunct(tokens[i], '(')) return false;
  const size_t close = Closing(tokens, i);
  if (close == std::string::npos) return false;
  size_t start = i + 1;
  int depth = 0;
  for (size_t k = start; k <= close; ++k) {
    if (IsPunct(tokens[k], '(')) ++depth;
    if (IsPunct(tokens[k], ')')) --depth;
    if (k == close || (depth == 0 && IsPunct(tokens[k], ','))) {
      if (!ReadElement(tokens, start, k, facts)) {
        facts = SqliteTableFacts{};
        return false;
      }
      start = k + 1;
    }
  }
  return true;
}

}  // namespace tavro
