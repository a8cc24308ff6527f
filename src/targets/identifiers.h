// How a DBMS reads a name: its quotes and reserved words. The rules of a target come from its
// row; a kind that is only a source (Advantage, Access, or none) has double quotes and, for
// Advantage, the short list of reserved words.
#pragma once

#include <string>

#include "core/kinds.h"
#include "targets/targets.h"

namespace tavro {

// The name rules of a kind: its target row's, else those of a kind that is only a source.
const NameRules& NameRulesOf(DbmsKind kind);

// True when name (any case) is a reserved word of the kind: the short list for Advantage,
// that list and Oracle's own reserved words for Oracle, each DBMS's list for DB2, SQL
// Server, Sybase and MySQL; false for every other kind.
bool IsReservedWord(const std::string& name, DbmsKind kind);
// The identifier as a statement of the given kind needs it (quoted for a blank, a reserved
// word, or a character that could end a statement or open a string or comment: ";", ")", a
// quote, "--", a line break, ...): in brackets for SQL Server, backticks for MySQL, double
// quotes otherwise. A name that is already one whole quoted identifier stays as it is.
// For a target's script: the name goes through OneLine first, so it stays on its line.
std::string QuoteIdentifier(const std::string& name, DbmsKind kind);
// As QuoteIdentifier, for a statement sent to the source: the name keeps every character.
std::string QuoteSourceIdentifier(const std::string& name, DbmsKind kind);

// The pieces qualified names are quoted with.
// A character that could end the statement, open a string, a quoted name or a comment, or
// start a line of its own.
bool HasSyntaxCharacter(const std::string& name);
// True when rules that quote punctuation read the text bare as something other than one
// name: it holds an ASCII character outside letters, digits, "_" and "$" (and "." where
// periodAllowed).
bool NeedsPunctuationQuotes(const NameRules& rules, const std::string& text, bool periodAllowed);
// The part between the quotes; a closing quote inside it is written twice.
std::string Enclosed(const std::string& part, const NameRules& rules);
bool BeginsQuoted(const std::string& part, const NameRules& rules);
// The whole text is one quoted identifier: it opens and closes with the quotes and every
// closing quote inside is doubled.
bool WhollyQuoted(const std::string& name, const NameRules& rules);

}  // namespace tavro
