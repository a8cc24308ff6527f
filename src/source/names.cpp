// Qualified table names (split, default owner, match against catalog rows) and identifier
// quoting per DBMS kind. Parts of any length are kept whole.
#include "source/names.h"

#include <cctype>
#include <cstring>

#include "core/text.h"
#include "source/odbc_source.h"

namespace tavro {

namespace {

constexpr const char* kReservedWords[] = {
    "DESC", "GROUP", "KEY",     "TYPE",    "ORDER", "DATE",   "USER",  "DEFAULT",
    "COMMENT", "FILE", "INDEX", "TABLE", "UNIQUE", "START", "MODE",
};

char OpeningQuote(DbmsKind kind) { return kind == kDbmsSqlServer ? '[' : '"'; }
char ClosingQuote(DbmsKind kind) { return kind == kDbmsSqlServer ? ']' : '"'; }

bool HasOwnerPerUser(DbmsKind kind) {
  return kind == kDbmsDb2 || kind == kDbmsOracle || kind == kDbmsSqlServer;
}

// Trims a fetched catalog field in place, as TrimRight does for a std::string.
void TrimRightField(char* field) {
  size_t n = std::strlen(field);
  while (n > 0) {
    unsigned char c = static_cast<unsigned char>(field[n - 1]);
    if (c != ' ' && (c >= 0x80 || std::isprint(c))) break;
    field[--n] = '\0';
  }
}

std::string Enclosed(const std::string& part, DbmsKind kind) {
  std::string out;
  out.reserve(part.size() + 2);
  out.push_back(OpeningQuote(kind));
  out.append(part);
  out.push_back(ClosingQuote(kind));
  return out;
}

bool BeginsQuoted(const std::string& part, DbmsKind kind) {
  return !part.empty() && part.front() == OpeningQuote(kind);
}

}  // namespace

void OdbcSource::SplitQualifiedName(const std::string& qualified, std::string& owner,
                                    std::string& name) const {
  size_t dot = qualified.find('.');
  if (dot == std::string::npos) {
    owner.clear();
    name = qualified;
  } else {
    owner = qualified.substr(0, dot);
    name = qualified.substr(dot + 1);
  }
  if (sourceKind != kDbmsMySql) {
    owner = ToUpper(owner);
    name = ToUpper(name);
  }
}

void OdbcSource::SplitWithDefaultOwner(const std::string& qualified, std::string& owner,
                                       std::string& name) const {
  SplitQualifiedName(qualified, owner, name);
  if (owner.empty() && !userName.empty() && HasOwnerPerUser(sourceKind)) owner = ToUpper(userName);
}

int OdbcSource::MatchesQualifiedName(const std::string& qualified, char* ownerField, char* nameField,
                                     SQLLEN ownerIndicator, SQLLEN nameIndicator) const {
  std::string owner;
  std::string name;
  SplitQualifiedName(qualified, owner, name);
  if (ownerIndicator != SQL_NULL_DATA && ownerField != nullptr) {
    const std::string& expected =
        !owner.empty() ? owner : (HasOwnerPerUser(sourceKind) ? userName : owner);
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

bool IsReservedWord(const std::string& name, DbmsKind kind) {
  if (kind != kDbmsOracle && kind != kDbmsAdvantage) return false;
  for (const char* word : kReservedWords) {
    if (EqualsNoCase(name, word)) return true;
  }
  return false;
}

std::string QuoteIdentifier(const std::string& name, DbmsKind kind) {
  bool needsQuotes = name.find(' ') != std::string::npos || IsReservedWord(name, kind);
  if (!needsQuotes || BeginsQuoted(name, kind)) return name;
  return Enclosed(name, kind);
}

std::string QuoteQualifiedName(const OdbcSource& source, const std::string& qualified, DbmsKind kind) {
  if (qualified.find(' ') == std::string::npos) return qualified;
  std::string owner;
  std::string name;
  source.SplitQualifiedName(qualified, owner, name);
  std::string out;
  if (!owner.empty()) {
    out = BeginsQuoted(owner, kind) ? owner : Enclosed(owner, kind);
    out.push_back('.');
  }
  out += BeginsQuoted(name, kind) ? name : Enclosed(name, kind);
  return out;
}

}  // namespace tavro
