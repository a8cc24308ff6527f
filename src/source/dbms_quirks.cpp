/*
 * Turns the profile of a source DBMS into decisions the exporter needs: how a name is written in a
 * statement, what type, size and text width a described column really needs, and how certain
 * fetched texts are recognised or rewritten. The functions keep no state of their own; they read
 * the connection's profile and work on what the caller passes, in several cases changing it in
 * place. Column handling is ordered: the BIT width is found from the driver's first description,
 * DescribeAsSource then replaces that description, and WidenTextWidth adjusts the text width after
 * classification. DescribeValueRange reads the resulting description to state what a target column
 * must hold. Name handling rests on one test of whether a part means the same without quotes.
 */
#include "source/dbms_quirks.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sqlext.h>

#include "core/text.h"
#include "source/column_desc.h"
#include "source/source_connection.h"

namespace tavro {

namespace {

// Words that cannot stand bare as a table or owner name in common SQL dialects.
constexpr const char* kSqlReservedWords[] = {
    "ALL", "AND", "ANY", "AS", "ASC", "BETWEEN", "BY", "CASE", "CAST", "CHECK", "COLUMN", "CONSTRAINT",
    "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "DEFAULT",
    "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END", "EXCEPT", "EXISTS", "FALSE", "FETCH", "FOR",
    "FOREIGN", "FROM", "FULL", "GRANT", "GROUP", "HAVING", "IN", "INDEX", "INNER", "INSERT", "INTERSECT",
    "INTO", "IS", "JOIN", "KEY", "LEFT", "LIKE", "LIMIT", "NATURAL", "NOT", "NULL", "OFFSET", "ON", "OR",
    "ORDER", "OUTER", "PRIMARY", "REFERENCES", "RIGHT", "SELECT", "SESSION_USER", "SET", "SOME", "TABLE",
    "THEN", "TO", "TRUE", "UNION", "UNIQUE", "UPDATE", "USER", "USING", "VALUES", "WHEN", "WHERE", "WITH",
};

// Limited to ASCII, so a name with any other letter is enclosed in quotes whatever the locale says
// about that letter.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Digits are accepted after the first character, so T1 passes while 1T does not. An empty part
// fails too.
bool StandsBare(const SourceConnection& source, const std::string& part) {
  if (part.empty() || !(IsAsciiLetter(part[0]) || part[0] == '_')) return false;
  const SQLUSMALLINT folding = source.profile.identifierFolding;
  for (char c : part) {
    bool digit = c >= '0' && c <= '9';
    if (!IsAsciiLetter(c) && !digit && c != '_') return false;
    // A source that folds bare names to upper case would read Orders as ORDERS, a different
    // object, so one lower-case letter is enough to require quotes. The next test is the mirror
    // image, and with any other folding value letter case does not matter here.
    if (folding == SQL_IC_UPPER && c >= 'a' && c <= 'z') return false;
    if (folding == SQL_IC_LOWER && c >= 'A' && c <= 'Z') return false;
  }
  for (const char* word : kSqlReservedWords) {
    if (EqualsNoCase(part, word)) return false;
  }
  return true;
}

std::string EncloseForSource(const SourceConnection& source, const std::string& part) {
  const char open = source.profile.quoteOpen;
  const char close = source.profile.quoteClose;
  std::string out;
  out.reserve(part.size() + 2);
  out.push_back(open);
  for (char c : part) {
    out.push_back(c);
    // A closing quote inside the name is written twice.
    if (c == close) out.push_back(c);
  }
  out.push_back(close);
  return out;
}

// Each part is judged alone, so a dot inside a name forces quotes and cannot be taken for the
// separator between owner and name.
std::string SourcePart(const SourceConnection& source, const std::string& part) {
  return StandsBare(source, part) ? part : EncloseForSource(source, part);
}

// Decimal digits of the largest value of n bits.
SQLULEN DigitsOfBits(int n) {
  // Shifting a 64-bit value by 64 is undefined, hence the separate case. For n = 9 the largest
  // value is 511, giving 3 digits; for n = 64 it is 18446744073709551615, giving 20.
  unsigned long long largest = n >= 64 ? ~0ULL : (1ULL << n) - 1;
  SQLULEN digits = 1;
  while (largest >= 10) {
    largest /= 10;
    ++digits;
  }
  return digits;
}

// A minus sign and the 19 digits of the lowest 64-bit integer.
constexpr SQLULEN kWidestIntegerText = 20;
constexpr SQLULEN kTimeDurationExtra = 2;

}  // namespace

// The profile and type tests come first, so the driver is asked for a type name only where the
// answer can matter. Call this before DescribeAsSource: a wider BIT column then carries SQL_BIGINT
// and would be answered with 0. A failed attribute call also gives 0.
short MySqlBitCount(const SourceConnection& source, SQLHSTMT stmt, SQLUSMALLINT number, const ColumnDesc& column) {
  if (!source.profile.bitColumnsAsBytes) return 0;
  if (column.sqlType != SQL_BIT && column.sqlType != SQL_BINARY && column.sqlType != SQL_VARBINARY) return 0;
  char typeName[64] = {};
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLColAttribute(stmt, number, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &length, nullptr);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return 0;
  typeName[sizeof typeName - 1] = '\0';
  if (!EqualsNoCase(typeName, "bit")) return 0;
  if (column.sqlType == SQL_BIT) return 1;
  // The value is bound into the 8 bytes of bitBytes, so a width above 64 cannot be handled as a
  // BIT column.
  if (column.columnSize < 1 || column.columnSize > 64) return 0;
  return static_cast<short>(column.columnSize);
}

bool BooleanAsText(const SourceConnection& source, SQLHSTMT stmt, SQLUSMALLINT number, const ColumnDesc& column) {
  if (!source.profile.booleansAsText || !IsCharType(column.sqlType)) return false;
  char typeName[64] = {};
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLColAttribute(stmt, number, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &length, nullptr);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return false;
  typeName[sizeof typeName - 1] = '\0';
  return EqualsNoCase(typeName, "bool");
}

// BIT(12) becomes SQL_BIGINT with size 4, since its largest value is 4095. bitCount itself stays,
// because DescribeValueRange needs the original n later.
void DescribeAsSource(ColumnDesc& column) {
  if (column.bitCount <= 0) return;
  if (column.bitCount == 1) {
    column.sqlType = SQL_BIT;
    column.columnSize = 1;
  } else {
    column.sqlType = SQL_BIGINT;
    column.columnSize = DigitsOfBits(column.bitCount);
  }
}

// Run this once per description: the time allowance is added on each call, while the integer width
// is only raised to a minimum. LOB columns keep the fixed width they were given.
void WidenTextWidth(const SourceConnection& source, ColumnDesc& column) {
  if (column.isLob) return;
  if (source.profile.timeIsDuration && IsTimeType(column.sqlType)) column.bufferLength += kTimeDurationExtra;
  if (source.profile.typesHoldAnyValue && IsIntegerType(column.sqlType) && column.bufferLength < kWidestIntegerText) {
    column.bufferLength = kWidestIntegerText;
  }
}

std::string CatalogObjectName(const SourceConnection& source, const std::string& owner, const std::string& name) {
  std::string out;
  if (!owner.empty()) {
    out.append(SourcePart(source, owner));
    out.push_back('.');
  }
  out.append(SourcePart(source, name));
  return out;
}

std::string ViewNamePart(const SourceConnection& source, const std::string& part, bool lowerCase) {
  // An enclosed part keeps its spelling even when lowerCase is set.
  if (!StandsBare(source, part)) return EncloseForSource(source, part);
  return lowerCase ? ToLower(part) : part;
}

bool IsSystemSchema(const SourceConnection& source, const std::string& owner) {
  // The owner is lowered but the profile's lists are not, so their entries must be in lower case
  // to match.
  const std::string name = ToLower(owner);
  for (const char* schema : source.profile.systemSchemas) {
    if (name == schema) return true;
  }
  for (const char* prefix : source.profile.systemSchemaPrefixes) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Cuts the terminated text in place. Trailing blanks go even without a semicolon, and at most one
// semicolon is removed; blanks before it remain.
void TrimViewText(const SourceConnection& source, char* text) {
  if (!source.profile.viewTextEndsWithSemicolon) return;
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\n' || text[n - 1] == '\t' || text[n - 1] == '\r')) --n;
  if (n > 0 && text[n - 1] == ';') --n;
  text[n] = '\0';
}

}  // namespace tavro

namespace tavro {

std::string SourceIndexName(const SourceConnection& source, const std::string& tableName,
                            const std::string& indexName) {
  const std::string_view kAutoIndex = source.profile.autoIndexPrefix;
  if (kAutoIndex.empty() || !StartsWithNoCase(indexName, kAutoIndex)) return indexName;
  std::string rest = indexName.substr(kAutoIndex.size());
  // Both catalog forms end up alike: with the prefix removed, "orders_1" is kept and "1" gets the
  // table name, so each gives "ak_orders_1" for table orders.
  if (!StartsWithNoCase(rest, tableName + "_")) rest = tableName + "_" + rest;
  return "ak_" + rest;
}

ValueRange DescribeValueRange(const SourceConnection& source, const ColumnDesc& c) {
  ValueRange r;
  r.sqlType = c.sqlType;
  r.size = c.columnSize;
  r.fractionDigits = c.decimalDigits;
  // The driver's flag can also be set on a SQL_BINARY column, where it says nothing about negative
  // values.
  r.isUnsigned = c.isUnsigned && IsIntegerType(c.sqlType);
  const bool longType = IsLongCharType(c.sqlType) || c.sqlType == SQL_LONGVARBINARY;
  if (source.profile.typesHoldAnyValue) {
    constexpr SQLSMALLINT kSqliteTimestampDigits = 6;
    if (c.sqlType == SQL_INTEGER) r.sqlType = SQL_BIGINT;
    if (c.sqlType == SQL_BINARY || c.sqlType == SQL_VARBINARY) r.sqlType = SQL_LONGVARBINARY;
    // The tests read the source's description c, not r, so the type changes just above do not
    // influence them.
    if (IsBinaryType(c.sqlType) || longType) r.size = 0;
    if (IsTimestampType(c.sqlType) && c.decimalDigits == 0) r.fractionDigits = kSqliteTimestampDigits;
  } else if (source.profile.longTypesOfAnySize && longType) {
    r.size = 0;
  } else if (c.bitCount > 0) {
    // A MySQL BIT(n) column: exported as a number, created again as BIT(n).
    r.sqlType = SQL_BIT;
    // Here the size counts bits, not digits: BIT(12), described by then as SQL_BIGINT of size 4,
    // goes out as SQL_BIT of size 12.
    r.size = static_cast<SQLULEN>(c.bitCount);
    r.isUnsigned = false;
  }
  return r;
}

bool NeedsExactValueText(const SourceConnection& source, const ColumnDesc& column) {
  if (!source.profile.realsLoseDigits || column.isLob || column.bitCount > 0) return false;
  // Character columns too: the driver describes an expression of a statement, and a column
  // declared without a type, as VARCHAR, and both can hold reals.
  return IsFloatType(column.sqlType) || column.sqlType == SQL_DECIMAL || column.sqlType == SQL_NUMERIC ||
         IsCharType(column.sqlType);
}

std::string ExactValueExpression(const SourceConnection& source, const std::string& column) {
  if (!source.profile.realsLoseDigits) return column;
  // SQLite types each value rather than the column, so the test runs per row. The column text is
  // inserted three times as it stands and must already be quoted where it needs to be.
  return "CASE WHEN typeof(" + column + ") = 'real' THEN quote(" + column + ") ELSE " + column + " END";
}

// For example, "3.00000000000000044409e-01" becomes "0.30000000000000004". The text must be
// terminated, as strtod reads it without a length; room is the size of the whole buffer.
size_t ShortenExactText(char* text, size_t length, size_t room) {
  // SQLite's long form of a REAL: one digit, the point, 20 digits and an exponent
  // ("%!.20e"). Only that form is rewritten: a text the column holds as text keeps its digits.
  constexpr size_t kLongFormDigits = 20;
  size_t i = text[0] == '-' ? 1 : 0;
  // The shortest candidate has a digit, the point, 20 digits and the e, which keeps the index
  // reads below inside the value. A room of 0 would wrap around in room - 1.
  if (length < i + 3 + kLongFormDigits || room == 0) return length;
  if (!(text[i] >= '0' && text[i] <= '9') || text[i + 1] != '.') return length;
  for (size_t k = 0; k < kLongFormDigits; ++k) {
    const char c = text[i + 2 + k];
    if (c < '0' || c > '9') return length;
  }
  if (text[i + 2 + kLongFormDigits] != 'e') return length;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // The number must span the whole value; anything left over means this is not the expected form,
  // and the text is kept.
  if (end != text + length) return length;
  // to_chars writes no terminator, so one byte is held back for it. Without a precision argument
  // it produces the shortest digits that restore the same double.
  std::to_chars_result r = std::to_chars(text, text + room - 1, value);
  if (r.ec != std::errc()) return length;
  *r.ptr = '\0';
  return static_cast<size_t>(r.ptr - text);
}

// "decimal(8,2)" gives 8 and 2, and "numeric(10)" gives 10 and scale 0. Both outputs are written
// only on success, so a caller's values survive a refusal. Text after the closing parenthesis is
// not looked at.
bool ParseDeclaredDecimal(const std::string& declared, SQLULEN& precision, SQLSMALLINT& scale) {
  const std::string upper = ToUpper(declared);
  size_t open = upper.find('(');
  if (open == std::string::npos) return false;
  std::string base = upper.substr(0, open);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base != "DECIMAL" && base != "NUMERIC" && base != "DEC") return false;
  const char* p = upper.c_str() + open + 1;
  auto skipBlanks = [&p] {
    while (*p == ' ') ++p;
  };
  // Takes at most four digits and refuses a fifth, so a result is at most 9999 and the scale fits
  // SQLSMALLINT.
  auto number = [&p](unsigned long& out) {
    const char* start = p;
    out = 0;
    while (*p >= '0' && *p <= '9' && p - start < 4) out = out * 10 + static_cast<unsigned long>(*p++ - '0');
    return p != start && !(*p >= '0' && *p <= '9');
  };
  unsigned long p1 = 0;
  unsigned long s1 = 0;
  skipBlanks();
  if (!number(p1) || p1 == 0) return false;
  skipBlanks();
  if (*p == ',') {
    ++p;
    skipBlanks();
    if (!number(s1) || s1 > p1) return false;
    skipBlanks();
  }
  if (*p != ')') return false;
  precision = p1;
  scale = static_cast<SQLSMALLINT>(s1);
  return true;
}

bool IsNonFiniteText(const char* text, size_t length) {
  size_t i = 0;
  if (i < length && (text[i] == '-' || text[i] == '+')) ++i;
  if (i >= length) return false;
  // Setting bit 0x20 lowers an ASCII letter, so ordinary numbers are dismissed on one character
  // before the full comparisons. Those compare the whole remainder, so a text that merely starts
  // with "nan" does not count.
  const char c = static_cast<char>(text[i] | 0x20);
  if (c != 'i' && c != 'n') return false;
  std::string_view rest(text + i, length - i);
  return EqualsNoCase(rest, "inf") || EqualsNoCase(rest, "infinity") || EqualsNoCase(rest, "nan");
}

}  // namespace tavro
