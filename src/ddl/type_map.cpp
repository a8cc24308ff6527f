// The type mappers as tables of rules: each row names the type codes it applies to, a
// condition on the source or on the size and scale, and how the type text is made. The first
// row that matches gives the text; a column that no row matches gets the target's default.
#include "ddl/type_map.h"

#include <initializer_list>
#include <string>

#include "core/text.h"
#include "source/dbms_quirks.h"
#include "source/odbc_source.h"
#include "targets/targets.h"

namespace tavro {

namespace {

// ---------------------------------------------------------------- the rule form

// What a mapper looks at: the type code t, the size n and the scale s of the column.
struct TypeInput {
  SQLSMALLINT t = 0;
  unsigned long long n = 0;
  long long s = 0;
  bool isUnsigned = false;
  DbmsKind sourceKind = kDbmsUndefined;
  const std::string* clobConversionType = nullptr;
};

struct CodeList {
  int count;
  SQLSMALLINT code[6];
};
template <typename... T>
constexpr CodeList Codes(T... codes) {
  return {static_cast<int>(sizeof...(codes)), {static_cast<SQLSMALLINT>(codes)...}};
}

enum class From { Any, Db2, Oracle, NotOracle, MySql };

enum class When {
  Always,
  SizeAtMost,      // n <= limit
  SizeAbove,       // n > limit
  SizeFromOne,     // 1 <= n <= limit
  ScaleNotZero,    // s != 0
  ScaleZeroSizeNot,  // s == 0 and n != limit
  ScaleZeroSize,   // s == 0 and n == limit
};

enum class Make {
  Text,          // the format as it is
  Size,          // the format with n
  SizeScale,     // the format with n and s
  Default,       // the mapper's default text
  ClobRule,      // DB2: the clob_conversion_type setting, else the LOB size rule with CLOB
  BlobRule,      // DB2: the LOB size rule with BLOB
  ClobSetting,   // Oracle: the clob_conversion_type setting, else the format
  Unsigned,      // the format, and " UNSIGNED" for an unsigned integer
  TextBySize,    // MySQL: the TEXT type that holds n characters of utf8mb4
  BlobBySize,    // MySQL: the BLOB type that holds n bytes
  Fraction,      // MySQL: the format, with the fraction digits in parentheses when any
  Bits,          // MySQL: "BIT(%d)" with n bits (1 to 64)
  PgInteger,     // PostgreSQL: the format, or the next wider type for an unsigned integer
  PgFraction,    // PostgreSQL: the format with the fraction digits (0 to 6)
  PgNumeric,     // PostgreSQL: "numeric(%d,%d)", or numeric without limits where the
                 // precision says nothing (0) or is more than numeric(p,s) takes
  PgBits,        // PostgreSQL: boolean for one bit, an integer that holds n bits for more
};

struct TypeRule {
  CodeList codes;
  From from;
  When when;
  unsigned long long limit;
  Make make;
  const char* format;
};

bool HasCode(const CodeList& list, SQLSMALLINT t) {
  for (int i = 0; i < list.count; ++i) {
    if (list.code[i] == t) return true;
  }
  return false;
}

// The rules written per source kind (From) say which source's columns they read: the only
// branch on the source kind here, kept because a rule row names the source it was written for.
bool FromMatches(From from, DbmsKind source) {
  switch (from) {
    case From::Any: return true;
    case From::Db2: return source == kDbmsDb2;
    case From::Oracle: return source == kDbmsOracle;
    case From::NotOracle: return source != kDbmsOracle;
    case From::MySql: return source == kDbmsMySql;
  }
  return false;
}

bool WhenMatches(const TypeRule& r, const TypeInput& in) {
  switch (r.when) {
    case When::Always: return true;
    case When::SizeAtMost: return in.n <= r.limit;
    case When::SizeAbove: return in.n > r.limit;
    case When::SizeFromOne: return in.n >= 1 && in.n <= r.limit;
    case When::ScaleNotZero: return in.s != 0;
    case When::ScaleZeroSizeNot: return in.s == 0 && in.n != r.limit;
    case When::ScaleZeroSize: return in.s == 0 && in.n == r.limit;
  }
  return false;
}

// The format with each "%d" replaced by the next value, in decimal (sizes above the range of
// an int are written as they are).
std::string FillNumbers(const char* format, std::initializer_list<long long> values) {
  std::string out;
  auto next = values.begin();
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 'd' && next != values.end()) {
      out += std::to_string(*next++);
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

long long AsNumber(unsigned long long n) { return static_cast<long long>(n); }

// DB2 LOB size: kilobytes up to 1024 K, megabytes above (rounded down), " NOT LOGGED" from
// 1024 M on. A column that would come out as 0K holds nothing: a size below 1 K takes 1K,
// and a size the driver cannot know (0) the largest LOB, as the MySQL rule does.
std::string Db2LobSize(const char* kind, unsigned long long n) {
  constexpr unsigned long long kKilo = 1024;
  constexpr unsigned long long kMega = 1048576;
  constexpr unsigned long long kLargestLob = 2147483647;
  if (n == 0) n = kLargestLob;
  if (n < kKilo) n = kKilo;
  if (n / kKilo <= kKilo) return std::string(kind) + "(" + std::to_string(n / kKilo) + "K)";
  unsigned long long megabytes = n / kMega;
  std::string text = std::string(kind) + "(" + std::to_string(megabytes) + "M)";
  if (megabytes >= kKilo) text += " NOT LOGGED";
  return text;
}

// The smallest MySQL type of a family that holds the bytes; 0 bytes (a size the driver
// cannot know) takes the largest.
std::string MySqlBySize(const char* family, unsigned long long bytes) {
  constexpr unsigned long long kTiny = 255;
  constexpr unsigned long long kPlain = 65535;
  constexpr unsigned long long kMedium = 16777215;
  const std::string f = family;
  if (bytes == 0) return "LONG" + f;
  if (bytes <= kTiny) return "TINY" + f;
  if (bytes <= kPlain) return f;
  if (bytes <= kMedium) return "MEDIUM" + f;
  return "LONG" + f;
}

std::string MakeText(const TypeRule& r, const TypeInput& in, const char* defaultText) {
  // utf8mb4 takes up to four bytes a character.
  constexpr unsigned long long kBytesPerCharacter = 4;
  constexpr long long kMaxFractionDigits = 6;
  constexpr unsigned long long kMaxBits = 64;
  const std::string& setting = *in.clobConversionType;
  switch (r.make) {
    case Make::Text: return r.format;
    case Make::Size: return FillNumbers(r.format, {AsNumber(in.n)});
    case Make::SizeScale: return FillNumbers(r.format, {AsNumber(in.n), in.s});
    case Make::Default: return defaultText;
    case Make::ClobRule: return !setting.empty() ? setting : Db2LobSize("CLOB", in.n);
    case Make::BlobRule: return Db2LobSize("BLOB", in.n);
    case Make::ClobSetting: return !setting.empty() ? setting : r.format;
    case Make::Unsigned: return in.isUnsigned ? std::string(r.format) + " UNSIGNED" : r.format;
    case Make::TextBySize: return MySqlBySize("TEXT", in.n * kBytesPerCharacter);
    case Make::BlobBySize: return MySqlBySize("BLOB", in.n);
    case Make::Fraction: {
      long long digits = in.s < kMaxFractionDigits ? in.s : kMaxFractionDigits;
      return digits > 0 ? std::string(r.format) + "(" + std::to_string(digits) + ")" : r.format;
    }
    case Make::Bits:
      return FillNumbers(r.format, {AsNumber(in.n >= 1 && in.n <= kMaxBits ? in.n : 1)});
    case Make::PgInteger: {
      if (!in.isUnsigned) return r.format;
      const std::string type = r.format;
      return type == "smallint" ? "integer" : type == "integer" ? "bigint" : type == "bigint" ? "numeric(20)" : type;
    }
    case Make::PgFraction: {
      long long digits = in.s < 0 ? 0 : in.s < kMaxFractionDigits ? in.s : kMaxFractionDigits;
      return FillNumbers(r.format, {digits});
    }
    case Make::PgNumeric: {
      constexpr long long kPgNumericPrecision = 1000;
      if (in.n == 0 || AsNumber(in.n) > kPgNumericPrecision || in.s < -kPgNumericPrecision ||
          in.s > kPgNumericPrecision) {
        return "numeric";
      }
      return FillNumbers(r.format, {AsNumber(in.n), in.s});
    }
    case Make::PgBits: {
      constexpr unsigned long long kSmallintBits = 15;
      constexpr unsigned long long kIntegerBits = 31;
      constexpr unsigned long long kBigintBits = 63;
      if (in.n <= 1) return "boolean";
      if (in.n <= kSmallintBits) return "smallint";
      if (in.n <= kIntegerBits) return "integer";
      return in.n <= kBigintBits ? "bigint" : "numeric(20)";
    }
  }
  return defaultText;
}

template <size_t N>
std::string Apply(const TypeRule (&rules)[N], const TypeInput& in, const char* defaultText) {
  for (const TypeRule& r : rules) {
    if (HasCode(r.codes, in.t) && FromMatches(r.from, in.sourceKind) && WhenMatches(r, in)) {
      return MakeText(r, in, defaultText);
    }
  }
  return defaultText;
}

TypeInput InputOf(const ColumnDesc& c, const TypeMapContext& context) {
  TypeInput in;
  in.t = c.sqlType;
  // SQLite3 keeps 64-bit values in every INTEGER column: each target gets its 64-bit type.
  if (c.sqlType == SQL_INTEGER && DescribeValueRange(context.source, c).sqlType == SQL_BIGINT) in.t = SQL_BIGINT;
  in.n = c.columnSize;
  in.s = c.decimalDigits;
  in.sourceKind = context.source.profile.kind;  // the key of the rules written per source kind (From)
  in.clobConversionType = &context.clobConversionType;
  return in;
}

// ---------------------------------------------------------------- the tables

constexpr SQLSMALLINT kLongVarchar = SQL_LONGVARCHAR;
constexpr unsigned long long kOracleVarchar2Limit = 4000;
constexpr SQLSMALLINT kWLongVarchar = SQL_WLONGVARCHAR;

const TypeRule kDb2Rules[] = {
    {Codes(1, -8), From::Any, When::Always, 0, Make::Size, "CHAR(%d)"},
    {Codes(12, -9), From::Any, When::Always, 0, Make::Size, "VARCHAR(%d)"},
    {Codes(kLongVarchar, kWLongVarchar), From::NotOracle, When::SizeAtMost, 32700, Make::Text, "LONG VARCHAR"},
    {Codes(kLongVarchar), From::Oracle, When::Always, 0, Make::ClobRule, nullptr},
    {Codes(kLongVarchar, kWLongVarchar), From::Any, When::SizeAbove, 32700, Make::ClobRule, nullptr},
    {Codes(kWLongVarchar), From::Oracle, When::SizeAtMost, 32700, Make::Default, nullptr},
    {Codes(2, 3), From::Any, When::Always, 0, Make::SizeScale, "DECIMAL(%d,%d)"},
    {Codes(4), From::Any, When::Always, 0, Make::Text, "INTEGER"},
    {Codes(5, -6, -7), From::Any, When::Always, 0, Make::Text, "SMALLINT"},
    {Codes(-5), From::Any, When::Always, 0, Make::Text, "BIGINT"},
    {Codes(7), From::Any, When::Always, 0, Make::Text, "REAL"},
    {Codes(6, 8), From::Any, When::Always, 0, Make::Text, "DOUBLE"},
    {Codes(9, 91), From::Any, When::Always, 0, Make::Text, "DATE"},
    {Codes(10, 92), From::Any, When::Always, 0, Make::Text, "TIME"},
    {Codes(11, 93), From::Any, When::Always, 0, Make::Text, "TIMESTAMP"},
    {Codes(-99), From::Db2, When::Always, 0, Make::ClobRule, nullptr},
    {Codes(-98), From::Db2, When::Always, 0, Make::BlobRule, nullptr},
    {Codes(-2, -3, -4), From::Any, When::Always, 0, Make::BlobRule, nullptr},
    {Codes(-11), From::Any, When::Always, 0, Make::Text, "CHAR(38)"},
};

const TypeRule kOracleRules[] = {
    {Codes(1), From::Any, When::Always, 0, Make::Size, "CHAR(%d)"},
    {Codes(-8), From::Any, When::Always, 0, Make::Size, "NCHAR(%d)"},
    {Codes(12), From::Any, When::Always, 0, Make::Size, "VARCHAR2(%d)"},
    {Codes(-1), From::Any, When::SizeAtMost, 4000, Make::Size, "VARCHAR2(%d)"},
    {Codes(-1), From::Any, When::SizeAbove, 4000, Make::ClobSetting, "CLOB"},
    {Codes(-99), From::Db2, When::Always, 0, Make::ClobSetting, "CLOB"},
    {Codes(-9), From::Any, When::Always, 0, Make::Size, "NVARCHAR2(%d)"},
    {Codes(-10), From::Any, When::SizeAtMost, 4000, Make::Size, "NVARCHAR2(%d)"},
    {Codes(-10), From::Any, When::SizeAbove, 4000, Make::Text, "NCLOB"},
    {Codes(2, 3), From::Any, When::ScaleNotZero, 0, Make::SizeScale, "NUMBER(%d,%d)"},
    {Codes(2, 3), From::Any, When::ScaleZeroSizeNot, 38, Make::Size, "NUMBER(%d)"},
    {Codes(2, 3), From::Any, When::ScaleZeroSize, 38, Make::Text, "NUMBER"},
    {Codes(4), From::Any, When::Always, 0, Make::Text, "NUMBER(10)"},
    {Codes(5), From::Any, When::Always, 0, Make::Text, "NUMBER(5)"},
    {Codes(-6), From::Any, When::Always, 0, Make::Text, "NUMBER(3)"},
    {Codes(-5), From::Any, When::Always, 0, Make::Text, "NUMBER(19)"},
    {Codes(6, 7, 8), From::Any, When::Always, 0, Make::Text, "NUMBER"},
    {Codes(9, 10, 11, 91, 92, 93), From::Any, When::Always, 0, Make::Text, "DATE"},
    {Codes(-98), From::Db2, When::Always, 0, Make::Text, "BLOB"},
    {Codes(-2, -3, -4), From::Any, When::Always, 0, Make::Text, "BLOB"},
    {Codes(-11), From::Any, When::Always, 0, Make::Text, "CHAR(38)"},
    {Codes(-7), From::Any, When::Always, 0, Make::Text, "NUMBER(1)"},
};

// BINARY and VARBINARY carry their length (without one both DBMSs read length 1); a length
// the type cannot take goes to IMAGE, which holds any.
constexpr unsigned long long kMssqlBinaryLimit = 8000;
constexpr unsigned long long kSybaseBinaryLimit = 255;

const TypeRule kMssqlRules[] = {
    {Codes(1), From::Any, When::Always, 0, Make::Size, "CHAR(%d)"},
    {Codes(-8), From::Any, When::Always, 0, Make::Size, "NCHAR(%d)"},
    {Codes(12), From::Any, When::Always, 0, Make::Size, "VARCHAR(%d)"},
    {Codes(-9), From::Any, When::Always, 0, Make::Size, "NVARCHAR(%d)"},
    {Codes(-1), From::Any, When::Always, 0, Make::Text, "TEXT"},
    {Codes(-99), From::Db2, When::Always, 0, Make::Text, "TEXT"},
    {Codes(-10), From::Any, When::Always, 0, Make::Text, "NTEXT"},
    {Codes(2, 3), From::Any, When::Always, 0, Make::SizeScale, "DECIMAL(%d,%d)"},
    {Codes(4), From::Any, When::Always, 0, Make::Text, "INT"},
    {Codes(5), From::Any, When::Always, 0, Make::Text, "SMALLINT"},
    {Codes(-6), From::Any, When::Always, 0, Make::Text, "TINYINT"},
    {Codes(-5), From::Any, When::Always, 0, Make::Text, "DECIMAL(19,0)"},
    {Codes(7), From::Any, When::Always, 0, Make::Text, "REAL"},
    {Codes(6, 8), From::Any, When::Always, 0, Make::Text, "FLOAT"},
    {Codes(9, 10, 11, 91, 92, 93), From::Any, When::Always, 0, Make::Text, "DATETIME"},
    {Codes(-2), From::Any, When::SizeFromOne, kMssqlBinaryLimit, Make::Size, "BINARY(%d)"},
    {Codes(-3), From::Any, When::SizeFromOne, kMssqlBinaryLimit, Make::Size, "VARBINARY(%d)"},
    {Codes(-2, -3), From::Any, When::Always, 0, Make::Text, "IMAGE"},
    {Codes(-4), From::Any, When::Always, 0, Make::Text, "IMAGE"},
    {Codes(-98), From::Db2, When::Always, 0, Make::Text, "IMAGE"},
    {Codes(-11), From::Any, When::Always, 0, Make::Text, "UNIQUEIDENTIFIER"},
    {Codes(-7), From::Any, When::Always, 0, Make::Text, "BIT"},
};

const TypeRule kSybaseRules[] = {
    {Codes(1), From::Any, When::Always, 0, Make::Size, "CHAR(%d)"},
    {Codes(-8), From::Any, When::Always, 0, Make::Size, "NCHAR(%d)"},
    {Codes(12), From::Any, When::Always, 0, Make::Size, "VARCHAR(%d)"},
    {Codes(-9), From::Any, When::Always, 0, Make::Size, "NVARCHAR(%d)"},
    {Codes(-1, -10), From::Any, When::Always, 0, Make::Text, "TEXT"},
    {Codes(2, 3), From::Any, When::Always, 0, Make::SizeScale, "DECIMAL(%d,%d)"},
    {Codes(4), From::Any, When::Always, 0, Make::Text, "INT"},
    {Codes(5), From::Any, When::Always, 0, Make::Text, "SMALLINT"},
    {Codes(-6), From::Any, When::Always, 0, Make::Text, "TINYINT"},
    {Codes(-5), From::Any, When::Always, 0, Make::Text, "DECIMAL(19,0)"},
    {Codes(7), From::Any, When::Always, 0, Make::Text, "REAL"},
    {Codes(6, 8), From::Any, When::Always, 0, Make::Text, "FLOAT"},
    {Codes(9, 10, 11, 91, 92, 93), From::Any, When::Always, 0, Make::Text, "DATETIME"},
    {Codes(-2), From::Any, When::SizeFromOne, kSybaseBinaryLimit, Make::Size, "BINARY(%d)"},
    {Codes(-3), From::Any, When::SizeFromOne, kSybaseBinaryLimit, Make::Size, "VARBINARY(%d)"},
    {Codes(-2, -3), From::Any, When::Always, 0, Make::Text, "IMAGE"},
    {Codes(-4), From::Any, When::Always, 0, Make::Text, "IMAGE"},
    {Codes(-11), From::Any, When::Always, 0, Make::Text, "CHAR(38)"},
    {Codes(-7), From::Any, When::Always, 0, Make::Text, "BIT"},
};

// MySQL: CHAR takes up to 255 characters, VARCHAR up to 16383 of utf8mb4, BINARY 255 bytes
// and VARBINARY 65532; longer ones, and those of no known size, become the TEXT and BLOB
// families by size.
constexpr unsigned long long kMysqlCharLimit = 255;
constexpr unsigned long long kMysqlVarcharLimit = 16383;
constexpr unsigned long long kMysqlBinaryLimit = 255;
constexpr unsigned long long kMysqlVarbinaryLimit = 65532;

const TypeRule kMysqlRules[] = {
    {Codes(1, -8), From::Any, When::SizeFromOne, kMysqlCharLimit, Make::Size, "CHAR(%d)"},
    {Codes(1, -8, 12, -9), From::Any, When::SizeFromOne, kMysqlVarcharLimit, Make::Size, "VARCHAR(%d)"},
    {Codes(1, -8, 12, -9, -1, -10), From::Any, When::Always, 0, Make::TextBySize, nullptr},
    {Codes(-99), From::Db2, When::Always, 0, Make::TextBySize, nullptr},
    {Codes(2, 3), From::Any, When::Always, 0, Make::SizeScale, "DECIMAL(%d,%d)"},
    {Codes(4), From::Any, When::Always, 0, Make::Unsigned, "INT"},
    {Codes(5), From::Any, When::Always, 0, Make::Unsigned, "SMALLINT"},
    {Codes(-6), From::Any, When::Always, 0, Make::Unsigned, "TINYINT"},
    {Codes(-5), From::Any, When::Always, 0, Make::Unsigned, "BIGINT"},
    {Codes(7), From::Any, When::Always, 0, Make::Text, "REAL"},
    {Codes(8, 6), From::Any, When::Always, 0, Make::Text, "DOUBLE"},
    {Codes(9, 91), From::Any, When::Always, 0, Make::Text, "DATE"},
    {Codes(10, 92), From::Any, When::Always, 0, Make::Fraction, "TIME"},
    {Codes(11, 93), From::Any, When::Always, 0, Make::Fraction, "DATETIME"},
    {Codes(-2), From::Any, When::SizeFromOne, kMysqlBinaryLimit, Make::Size, "BINARY(%d)"},
    {Codes(-2, -3), From::Any, When::SizeFromOne, kMysqlVarbinaryLimit, Make::Size, "VARBINARY(%d)"},
    {Codes(-2, -3, -4), From::Any, When::Always, 0, Make::BlobBySize, nullptr},
    {Codes(-98), From::Db2, When::Always, 0, Make::BlobBySize, nullptr},
    {Codes(-7), From::Any, When::Always, 0, Make::Bits, "BIT(%d)"},
    {Codes(-11), From::Any, When::Always, 0, Make::Text, "CHAR(38)"},
};

// PostgreSQL: char and varchar take up to 10485760 characters; longer ones, and those of no
// known size, are text. Integers by range (unsigned ones a type wider), numerics as declared,
// the MySQL family's TIME (a duration of up to 838 hours) as interval, binary as bytea.
constexpr unsigned long long kPgCharLimit = 10485760;

const TypeRule kPostgresRules[] = {
    {Codes(1, -8), From::Any, When::SizeFromOne, kPgCharLimit, Make::Size, "char(%d)"},
    {Codes(12, -9), From::Any, When::SizeFromOne, kPgCharLimit, Make::Size, "varchar(%d)"},
    {Codes(1, -8, 12, -9, -1, -10), From::Any, When::Always, 0, Make::Text, "text"},
    {Codes(-99), From::Db2, When::Always, 0, Make::Text, "text"},
    {Codes(2, 3), From::Oracle, When::ScaleZeroSize, 38, Make::Text, "numeric"},
    {Codes(2, 3), From::Any, When::Always, 0, Make::PgNumeric, "numeric(%d,%d)"},
    {Codes(4), From::Any, When::Always, 0, Make::PgInteger, "integer"},
    {Codes(5), From::Any, When::Always, 0, Make::PgInteger, "smallint"},
    {Codes(-6), From::Any, When::Always, 0, Make::Text, "smallint"},
    {Codes(-5), From::Any, When::Always, 0, Make::PgInteger, "bigint"},
    {Codes(7), From::Any, When::Always, 0, Make::Text, "real"},
    {Codes(8, 6), From::Any, When::Always, 0, Make::Text, "double precision"},
    {Codes(9, 91), From::Any, When::Always, 0, Make::Text, "date"},
    {Codes(10, 92), From::MySql, When::Always, 0, Make::Text, "interval"},
    {Codes(10, 92), From::Any, When::Always, 0, Make::PgFraction, "time(%d)"},
    {Codes(11, 93), From::Any, When::Always, 0, Make::PgFraction, "timestamp(%d)"},
    {Codes(-2, -3, -4), From::Any, When::Always, 0, Make::Text, "bytea"},
    {Codes(-98), From::Db2, When::Always, 0, Make::Text, "bytea"},
    {Codes(-7), From::Any, When::Always, 0, Make::PgBits, nullptr},
    {Codes(-11), From::Any, When::Always, 0, Make::Text, "uuid"},
    {Codes(101, 102, 103, 104, 105, 106), From::Any, When::Always, 0, Make::Text, "interval"},
    {Codes(107, 108, 109, 110, 111, 112), From::Any, When::Always, 0, Make::Text, "interval"},
    {Codes(113), From::Any, When::Always, 0, Make::Text, "interval"},
};

constexpr const char* kVarcharDefault = "VARCHAR(1024)";
constexpr const char* kPostgresDefault = "text";
constexpr const char* kVarchar2Default = "VARCHAR2(1024)";

// A numeric declared without precision holds any number of digits on either side of the
// point. Its target type is the target's widest decimal with the most fraction digits its
// exported values have (the driver's 6 when no row was exported), or, where the values have
// more digits than that decimal holds, a character type that keeps them.
struct DecimalLimits {
  unsigned long long precision;  // digits in all
  unsigned long long scale;      // digits after the point
};

constexpr unsigned long long kDescribedScale = 6;
// Sign, point and digits of a value as text.
constexpr unsigned long long kNumberTextExtra = 2;

std::string UnboundedNumericType(DbmsKind target, const ColumnDesc& c) {
  const TargetDbms* row = FindTarget(target);
  const DecimalLimits limits =
      row != nullptr ? DecimalLimits{row->decimalPrecision, row->decimalScale} : DecimalLimits{38, 38};
  const unsigned long long scale = c.digitsCounted ? c.scaleDigits : kDescribedScale;
  const unsigned long long integer = c.digitsCounted ? c.integerDigits : 0;
  const bool fits = scale <= limits.scale && integer + scale <= limits.precision;
  // Oracle's and MySQL's own types for such a number are part of their type rules here,
  // which stay in this file beside the other type rules of those targets.
  if (target == kDbmsOracle) {
    // NUMBER without precision keeps 38 significant digits wherever the point is.
    if (fits) return "NUMBER";
    return FillNumbers(integer + scale + kNumberTextExtra <= kOracleVarchar2Limit ? "VARCHAR2(%d)" : "CLOB",
                       {AsNumber(integer + scale + kNumberTextExtra)});
  }
  // PostgreSQL's numeric without limits holds every such value as it is.
  if (target == kDbmsPostgres) return "numeric";
  if (fits) return FillNumbers("DECIMAL(%d,%d)", {AsNumber(limits.precision), AsNumber(scale)});
  const unsigned long long characters = integer + scale + kNumberTextExtra;
  if (target == kDbmsMySql && characters > kMysqlVarcharLimit) return MySqlBySize("TEXT", characters);
  return FillNumbers("VARCHAR(%d)", {AsNumber(characters)});
}

}  // namespace

std::string MapDb2Type(const ColumnDesc& column, const TypeMapContext& context) {
  if (column.unboundedNumeric) return UnboundedNumericType(kDbmsDb2, column);
  return Apply(kDb2Rules, InputOf(column, context), kVarcharDefault);
}

std::string MapOracleType(const ColumnDesc& column, const TypeMapContext& context) {
  if (column.unboundedNumeric) return UnboundedNumericType(kDbmsOracle, column);
  return Apply(kOracleRules, InputOf(column, context), kVarchar2Default);
}

std::string MapMssqlType(const ColumnDesc& column, const TypeMapContext& context) {
  if (column.unboundedNumeric) return UnboundedNumericType(kDbmsSqlServer, column);
  return Apply(kMssqlRules, InputOf(column, context), kVarcharDefault);
}

std::string MapSybaseType(const ColumnDesc& column, const TypeMapContext& context) {
  if (column.unboundedNumeric) return UnboundedNumericType(kDbmsSybase, column);
  return Apply(kSybaseRules, InputOf(column, context), kVarcharDefault);
}

std::string MapMysqlType(const ColumnDesc& column, const TypeMapContext& context) {
  if (column.unboundedNumeric) return UnboundedNumericType(kDbmsMySql, column);
  const ValueRange range = DescribeValueRange(context.source, column);
  TypeInput in = InputOf(column, context);
  in.t = range.sqlType;
  in.n = range.size;
  if (IsTimeType(range.sqlType) || IsTimestampType(range.sqlType)) in.s = range.fractionDigits;
  in.isUnsigned = range.isUnsigned;
  return Apply(kMysqlRules, in, kVarcharDefault);
}

std::string MapPostgresType(const ColumnDesc& column, const TypeMapContext& context) {
  if (column.unboundedNumeric) return UnboundedNumericType(kDbmsPostgres, column);
  const ValueRange range = DescribeValueRange(context.source, column);
  TypeInput in = InputOf(column, context);
  in.t = range.sqlType;
  in.n = range.size;
  if (IsTimeType(range.sqlType) || IsTimestampType(range.sqlType)) in.s = range.fractionDigits;
  in.isUnsigned = range.isUnsigned;
  return Apply(kPostgresRules, in, kPostgresDefault);
}

namespace {

// MySQL refuses a table whose row, not counting TEXT and BLOB columns, is longer than 65535
// bytes. What each column takes in the row and the type it takes outside it.
constexpr unsigned long long kMysqlRowLimit = 65535;
// Room for the row's own overhead: the NULL flags and the lengths of the variable columns.
constexpr unsigned long long kMysqlRowReserve = 1024;
constexpr unsigned long long kMysqlFixedWidth = 32;   // numbers, dates: at most this much
constexpr unsigned long long kMysqlPointerWidth = 12; // a TEXT or BLOB column's part in the row

struct RowPart {
  unsigned long long bytes = 0;  // in the row
  std::string longType;          // the TEXT or BLOB type that takes it out of the row; empty: fixed
};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

unsigned long long SizeInParentheses(const std::string& type) {
  return std::stoull(type.substr(type.find('(') + 1));
}

RowPart MysqlRowPart(const std::string& type) {
  constexpr unsigned long long kBytesPerCharacter = 4;
  constexpr unsigned long long kLengthBytes = 2;
  RowPart part;
  if (StartsWith(type, "CHAR(") || StartsWith(type, "VARCHAR(")) {
    unsigned long long n = SizeInParentheses(type);
    part.bytes = n * kBytesPerCharacter + (type[0] == 'V' ? kLengthBytes : 0);
    part.longType = MySqlBySize("TEXT", n * kBytesPerCharacter);
  } else if (StartsWith(type, "BINARY(") || StartsWith(type, "VARBINARY(")) {
    unsigned long long n = SizeInParentheses(type);
    part.bytes = n + (type[0] == 'V' ? kLengthBytes : 0);
    part.longType = MySqlBySize("BLOB", n);
  } else if (type.find("TEXT") != std::string::npos || type.find("BLOB") != std::string::npos) {
    part.bytes = kMysqlPointerWidth;
  } else {
    part.bytes = kMysqlFixedWidth;
  }
  return part;
}

}  // namespace

std::vector<std::string> MapTableTypes(DbmsKind target, const std::vector<const ColumnDesc*>& columns,
                                       const TypeMapContext& context) {
  std::vector<std::string> types;
  types.reserve(columns.size());
  for (const ColumnDesc* c : columns) types.push_back(MapColumnType(target, *c, context));
  // The MySQL type rules' row limit (the only target with one): it stays with the MySQL type
  // rules, which live in this file.
  if (target != kDbmsMySql) return types;
  // Too long a row: the longest character and binary columns leave it, one by one.
  std::vector<RowPart> parts;
  unsigned long long rowBytes = 0;
  for (const std::string& type : types) {
    parts.push_back(MysqlRowPart(type));
    rowBytes += parts.back().bytes;
  }
  while (rowBytes > kMysqlRowLimit - kMysqlRowReserve) {
    size_t longest = parts.size();
    for (size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].longType.empty()) continue;
      if (longest == parts.size() || parts[i].bytes > parts[longest].bytes) longest = i;
    }
    if (longest == parts.size()) break;
    types[longest] = parts[longest].longType;
    rowBytes -= parts[longest].bytes - kMysqlPointerWidth;
    parts[longest] = RowPart{kMysqlPointerWidth, {}};
  }
  return types;
}

bool IsUnindexableType(DbmsKind target, const std::string& type) {
  const TargetDbms* row = FindTarget(target);
  if (row == nullptr || row->indexesLongTypes) return false;
  static const char* const kLobTypes[] = {"CLOB", "NCLOB", "BLOB", "DBCLOB", "LONG", "TEXT", "NTEXT", "UNITEXT", "IMAGE"};
  const std::string upper = ToUpper(type);
  for (const char* lob : kLobTypes) {
    const size_t n = std::char_traits<char>::length(lob);
    if (upper.compare(0, n, lob) == 0 && (upper.size() == n || upper[n] == '(' || upper[n] == ' ')) return true;
  }
  return upper.find("(MAX)") != std::string::npos;
}

std::string MapColumnType(DbmsKind target, const ColumnDesc& column, const TypeMapContext& context) {
  // The one branch on the target here: each target's type rules are its table in this file
  // (they read the source's columns and catalog, which targets/ sits below).
  switch (target) {
    case kDbmsDb2: return MapDb2Type(column, context);
    case kDbmsOracle: return MapOracleType(column, context);
    case kDbmsSqlServer: return MapMssqlType(column, context);
    case kDbmsSybase: return MapSybaseType(column, context);
    case kDbmsMySql: return MapMysqlType(column, context);
    case kDbmsPostgres: return MapPostgresType(column, context);
    default: return {};
  }
}

}  // namespace tavro
