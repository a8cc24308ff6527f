// Identifier quoting and reserved words, by the name rules of a target row.
#include "targets/identifiers.h"

#include <cctype>
#include <string_view>

#include "core/text.h"
#include "targets/short_reserved.h"

namespace tavro {

namespace {

// Kinds that are only sources: double quotes; Advantage refuses the short list.
constexpr NameRules kAdvantageNames{'"', '"', Words(kShortReservedWords), {}, false, false};
constexpr NameRules kPlainNames{'"', '"', {}, {}, false, false};

bool InList(const std::string& name, const WordList& list) {
  for (size_t i = 0; i < list.count; ++i) {
    if (EqualsNoCase(name, list.words[i])) return true;
  }
  return false;
}

bool IsReserved(const std::string& name, const NameRules& rules) {
  return InList(name, rules.reserved) || InList(name, rules.moreReserved);
}

}  // namespace

const NameRules& NameRulesOf(DbmsKind kind) {
  if (const TargetDbms* target = FindTarget(kind)) return target->names;
  return kind == kDbmsAdvantage ? kAdvantageNames : kPlainNames;
}

bool IsReservedWord(const std::string& name, DbmsKind kind) { return IsReserved(name, NameRulesOf(kind)); }

bool HasSyntaxCharacter(const std::string& name) {
  if (name.find("--") != std::string::npos || name.find("/*") != std::string::npos) return true;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return true;
    if (std::string_view(";(),'\"`[]").find(c) != std::string_view::npos) return true;
  }
  return false;
}

bool NeedsPunctuationQuotes(const NameRules& rules, const std::string& text, bool periodAllowed) {
  if (!rules.quotesPunctuation) return false;
  // Other characters (the letters of other alphabets) stand bare there.
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || std::isalnum(c) || c == '_' || c == '$' || (periodAllowed && c == '.')) continue;
    return true;
  }
  return false;
}

std::string Enclosed(const std::string& part, const NameRules& rules) {
  const char closing = rules.closeQuote;
  std::string out;
  out.reserve(part.size() + 2);
  out.push_back(rules.openQuote);
  for (char c : part) {
    out.push_back(c);
    if (c == closing) out.push_back(c);
  }
  out.push_back(closing);
  return out;
}

bool BeginsQuoted(const std::string& part, const NameRules& rules) {
  return !part.empty() && part.front() == rules.openQuote;
}

bool WhollyQuoted(const std::string& name, const NameRules& rules) {
  if (name.size() < 2 || !BeginsQuoted(name, rules) || name.back() != rules.closeQuote) return false;
  const char closing = rules.closeQuote;
  for (size_t i = 1; i + 1 < name.size(); ++i) {
    if (name[i] != closing) continue;
    if (i + 2 < name.size() && name[i + 1] == closing) {
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

namespace {

// A bare name of a target that folds to lower case means the name it has: it holds no
// upper-case ASCII letter and does not begin with a digit or "$" (letters of other alphabets
// stay as they are).
bool FoldsToItself(const std::string& name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name[0] == '$') return false;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') return false;
  }
  return true;
}

std::string QuoteAs(const std::string& name, DbmsKind kind) {
  const NameRules& rules = NameRulesOf(kind);
  if (BeginsQuoted(name, rules) && WhollyQuoted(name, rules)) return name;
  bool needsQuotes = name.find(' ') != std::string::npos || IsReserved(name, rules) ||
                     NeedsPunctuationQuotes(rules, name, false) || (rules.foldsToLower && !FoldsToItself(name));
  if (!needsQuotes && !HasSyntaxCharacter(name)) return name;
  return Enclosed(name, rules);
}

}  // namespace

std::string QuoteIdentifier(const std::string& name, DbmsKind kind) { return QuoteAs(OneLine(name), kind); }

std::string QuoteSourceIdentifier(const std::string& name, DbmsKind kind) { return QuoteAs(name, kind); }

}  // namespace tavro
