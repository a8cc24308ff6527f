// Qualified table names (split, default owner, match against catalog rows) and their quoting
// part by part, by the name rules of targets/. Parts of any length are kept whole.
#include "source/names.h"

#include <cctype>
#include <cstring>

#include "core/text.h"
#include "source/dbms_quirks.h"
#include "source/odbc_source.h"

namespace tavro {

namespace {

// Trims a fetched catalog field in place, as TrimRight does for a std::string.
void TrimRightField(char* field) {
  size_t n = std::strlen(field);
  while (n > 0) {
    unsigned char c = static_cast<unsigned char>(field[n - 1]);
    if (c != ' ' && (c >= 0x80 || std::isprint(c))) break;
    field[--n] = '\0';
  }
}

}  // namespace

void SourceConnection::SplitQualifiedName(const std::string& qualified, std::string& owner,
                                    std::string& name) const {
  size_t dot = qualified.find('.');
  if (dot == std::string::npos) {
    owner.clear();
    name = qualified;
  } else {
    owner = qualified.substr(0, dot);
    name = qualified.substr(dot + 1);
  }
  if (!profile.namesKeepCase) {
    owner = ToUpper(owner);
    name = ToUpper(name);
  }
}

void SourceConnection::SplitCatalogName(const std::string& qualified, std::string& owner, std::string& name) const {
  if (!listedName.empty() && qualified == listedTable && profile.catalogNamesExact) {
    owner = listedOwner;
    name = listedName;
    return;
  }
  SplitQualifiedName(qualified, owner, name);
}

void SourceConnection::SetListedTable(const std::string& table, const std::string& owner, const std::string& name) {
  listedTable = table;
  listedOwner = owner;
  listedName = name;
}

void SourceConnection::SplitWithDefaultOwner(const std::string& qualified, std::string& owner,
                                             std::string& name) const {
  SplitCatalogName(qualified, owner, name);
  if (owner.empty() && !userName.empty() && profile.ownerPerUser) owner = ToUpper(userName);
}

int SourceConnection::MatchesQualifiedName(const std::string& qualified, char* ownerField, char* nameField,
                                     SQLLEN ownerIndicator, SQLLEN nameIndicator) const {
  std::string owner;
  std::string name;
  SplitQualifiedName(qualified, owner, name);
  if (ownerIndicator != SQL_NULL_DATA && ownerField != nullptr) {
    const std::string& expected =
        !owner.empty() ? owner : (profile.ownerPerUser ? userName : owner);
    TrimRightField(ownerField);
    // A bare name on a source without an owner per user names no owner: the catalog call
    // was made without one, so the owner of its rows is the source's default.
    if (!expected.empty()) {
      int diff = CompareNoCase(ownerField, expected);
      if (diff != 0) return diff;
    }
  }
  if (nameIndicator != SQL_NULL_DATA && nameField != nullptr) {
    TrimRightField(nameField);
    int diff = CompareNoCase(nameField, name);
    if (diff != 0) return diff;
  }
  return 0;
}

namespace {

// guardSyntax: a name written into a target's script (catalog names, output names), which
// must stay one name of that target whatever characters it holds; without it, a name typed
// by the user and sent to the source, which keeps the SQL meaning it has there.
std::string QuoteQualified(const OdbcSource& source, const std::string& text, DbmsKind kind, bool guardSyntax) {
  const NameRules& rules = NameRulesOf(kind);
  // A name for a script stays on its line there.
  const std::string qualified = guardSyntax ? OneLine(text) : text;
  const bool syntax = guardSyntax && HasSyntaxCharacter(qualified);
  const bool mysqlQuotes = guardSyntax && NeedsPunctuationQuotes(rules, qualified, true);
  if (qualified.find(' ') == std::string::npos && !syntax && !mysqlQuotes) {
    // A name without owner is one identifier: a reserved word of the target would break
    // every statement that names it bare. After a period the target reads a name anyway.
    if (guardSyntax && qualified.find('.') == std::string::npos) return QuoteSourceIdentifier(qualified, kind);
    return qualified;
  }
  std::string owner;
  std::string name;
  source.SplitQualifiedName(qualified, owner, name);
  if (guardSyntax && rules.keepsCase) {
    // A target that tells databases and tables apart by case: the parts keep theirs.
    const size_t dot = qualified.find('.');
    owner = dot == std::string::npos ? std::string() : qualified.substr(0, dot);
    name = dot == std::string::npos ? qualified : qualified.substr(dot + 1);
  }
  // A part that begins with a quote stays as it is, unless a character of its own could
  // reach past its quotes.
  auto keeps = [&](const std::string& part) {
    return BeginsQuoted(part, rules) &&
           (!guardSyntax || WhollyQuoted(part, rules) || !HasSyntaxCharacter(part.substr(1)));
  };
  std::string out;
  if (!owner.empty()) {
    out = keeps(owner) ? owner : Enclosed(owner, rules);
    out.push_back('.');
  }
  out += keeps(name) ? name : Enclosed(name, rules);
  return out;
}

}  // namespace

std::string QuoteQualifiedName(const OdbcSource& source, const std::string& qualified, DbmsKind kind) {
  return QuoteQualified(source, qualified, kind, true);
}

std::string TargetTableName(const OdbcSource& source, const std::string& owner, const std::string& table,
                            DbmsKind target) {
  // A part with a blank or a syntax character was upper-cased by the rule for quoted
  // qualified names (unless either side is of the MySQL family, which keeps case).
  const NameRules& rules = NameRulesOf(target);
  const bool keepsCase = rules.keepsCase || source.profile.namesKeepCase;
  // A blank or a character that could change the statement in either part quotes both, as
  // for a quoted qualified name.
  auto specialIn = [&](const std::string& text) {
    return text.find(' ') != std::string::npos || HasSyntaxCharacter(text) ||
           NeedsPunctuationQuotes(rules, text, false);
  };
  const bool special = specialIn(owner) || specialIn(table);
  auto part = [&](const std::string& text, bool isOwner) {
    if (BeginsQuoted(text, rules) && WhollyQuoted(text, rules)) return text;
    const bool quoted = special || text.find('.') != std::string::npos || QuoteIdentifier(text, target) != text;
    if (!quoted) return text;
    const bool upper = isOwner ? !rules.keepsCase : !keepsCase && special;
    return Enclosed(upper ? ToUpper(text) : text, rules);
  };
  if (owner.empty()) return part(table, false);
  return part(owner, true) + "." + part(table, false);
}

std::string OutputTableReference(const OdbcSource& source, const TableState& table, DbmsKind target) {
  // The parts of outTableQualified: the output schema and the rest, else the bare output
  // table, else (a name set without its parts) split at its first period.
  const std::string& qualified = table.outTableQualified;
  const std::string& schema = table.outSchema;
  if (!schema.empty() && qualified.size() > schema.size() && qualified.compare(0, schema.size(), schema) == 0 &&
      qualified[schema.size()] == '.') {
    return TargetTableName(source, schema, qualified.substr(schema.size() + 1), target);
  }
  const size_t dot = qualified.find('.');
  if (qualified == table.outTable || dot == std::string::npos) return TargetTableName(source, {}, qualified, target);
  return TargetTableName(source, qualified.substr(0, dot), qualified.substr(dot + 1), target);
}

std::string QuoteTypedName(const OdbcSource& source, const std::string& qualified, DbmsKind kind) {
  return QuoteQualified(source, qualified, kind, false);
}

}  // namespace tavro
