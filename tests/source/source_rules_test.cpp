// The rules of the source component that need no driver: DBMS detection, LOB detection and
// text widths, float texts, exclusion lists, qualified names and quoting.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/text.h"
#include "source/dbms_quirks.h"
#include "source/float_text.h"
#include "source/names.h"
#include "source/odbc_source.h"
#include "support/source_kinds.h"

namespace tavro {
namespace {

// The short names keep the case tables to one row per line. U is the undefined kind; in the tables
// below it stands both for a source that was not recognised and for a target without rules of its
// own.
constexpr DbmsKind U = kDbmsUndefined;
constexpr DbmsKind DB2 = kDbmsDb2;
constexpr DbmsKind ORA = kDbmsOracle;
constexpr DbmsKind MSS = kDbmsSqlServer;
constexpr DbmsKind MY = kDbmsMySql;
constexpr DbmsKind ADV = kDbmsAdvantage;

// Detection looks for a known name anywhere in the driver's text and ignores case. When two names
// occur, a fixed order of trial decides, not their position: "MySQL Access" gives Access although
// MySQL stands first in the text. Reordering the trials changes the rows that hold two names.
TEST(DetectDbmsKind, FirstNameInTheFixedOrderWins) {
  struct Case {
    const char* dbmsName;
    DbmsKind want;
  };
  // A text without a known name, the empty one included, has to give the undefined kind rather
  // than a nearest guess, because later rules branch on the kind.
  const Case kCases[] = {
      {"DB2/LINUXX8664", DB2},
      {"DB2 for SQL Server", DB2},  // both names: DB2 comes first
      {"Oracle", ORA},
      {"Oracle MySQL", ORA},
      {"Microsoft SQL Server", MSS},
      {"microsoft sql server", MSS},
      {"ACCESS", kDbmsAccess},
      {"MySQL Access", kDbmsAccess},
      {"MySQL", MY},
      {"MariaDB", MY},
      {"Advantage Database Server", ADV},
      {"MariaDB Advantage", ADV},  // MariaDB is tried after every other name
      {"Adaptive Server Enterprise", U},  // Sybase is never detected as a source
      {"PostgreSQL", U},
      {"SQLite", U},
      {"", U},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.want, DetectDbmsKind(c.dbmsName)) << "DBMS name: " << c.dbmsName;
}

// ClassifyColumn rewrites the descriptor in place from type, size, digits, source and target. The
// LOB decision comes from the type code or from the size; the text width is then the column size
// plus whatever the written form adds, such as a sign, a decimal point or an exponent.
TEST(ClassifyColumn, LobFlagsAndTextWidthsPerTypeSourceAndTarget) {
  struct Case {
    DbmsKind source, target;
    SQLSMALLINT type;
    SQLULEN size;
    SQLSMALLINT digits;
    bool lob;
    // The value is 2 for columns taken as binary by their type and 1 for everything else,
    // including columns that are no LOB. A kSqlBlob code from a source other than DB2 is judged by
    // size alone, so at 70000 it is a LOB of kind 1.
    short lobKind;
    // wantSize differs from the given size just where Oracle reports a number with precision 0,
    // which becomes 38. wantBuffer is the text width without a terminator.
    SQLULEN wantSize, wantBuffer;
  };
  // Widths traced: DECIMAL(10,2) needs 10 digits, a sign and a point, so 12; with scale 0 the
  // point falls away and 11 remain. DOUBLE adds 10 to its 15 digits for sign, point and exponent.
  // TIME of size 8 with 6 fractional digits gives 8 + 1 + 6 = 15, but a size of 15 already counts
  // them and stays. LOB rows get a fixed 130 whatever their size. Both size limits are exclusive:
  // 4000 for an Oracle target and 65535 elsewhere are still plain text.
  const Case kCases[] = {
      {U, U, SQL_INTEGER, 10, 0, false, 1, 10, 11},
      {U, U, SQL_TINYINT, 3, 0, false, 1, 3, 4},
      {U, U, SQL_SMALLINT, 5, 0, false, 1, 5, 6},
      {U, U, SQL_BIGINT, 19, 0, false, 1, 19, 20},
      {U, U, SQL_DECIMAL, 10, 2, false, 1, 10, 12},
      {U, U, SQL_NUMERIC, 10, 0, false, 1, 10, 11},
      {U, U, SQL_DOUBLE, 15, 0, false, 1, 15, 25},
      {U, U, SQL_FLOAT, 15, 0, false, 1, 15, 25},
      {U, U, SQL_REAL, 7, 0, false, 1, 7, 17},
      {U, U, SQL_CHAR, 10, 0, false, 1, 10, 10},
      {U, U, SQL_DATE, 10, 0, false, 1, 10, 10},
      // Oracle NUMBER without precision.
      {ORA, U, SQL_DECIMAL, 0, 0, false, 1, 38, 39},
      {ORA, U, SQL_NUMERIC, 0, 0, false, 1, 38, 39},
      {U, U, SQL_DECIMAL, 0, 0, false, 1, 0, 1},
      // SQL Server smalldatetime and datetime.
      {MSS, U, SQL_TYPE_TIMESTAMP, 16, 0, false, 1, 16, 23},
      {MSS, U, SQL_TIMESTAMP, 16, 0, false, 1, 16, 23},
      {MSS, U, SQL_TYPE_TIMESTAMP, 23, 3, false, 1, 23, 23},
      {U, U, SQL_TIMESTAMP, 16, 0, false, 1, 16, 16},
      // Long character columns: by size for every target, above 4000 for Oracle.
      {U, ORA, SQL_LONGVARCHAR, 5000, 0, true, 1, 5000, 130},
      {U, ORA, SQL_WLONGVARCHAR, 5000, 0, true, 1, 5000, 130},
      {U, MSS, SQL_LONGVARCHAR, 5000, 0, false, 1, 5000, 5000},
      {U, ORA, SQL_LONGVARCHAR, 4000, 0, false, 1, 4000, 4000},
      {U, ORA, SQL_LONGVARCHAR, 3000, 0, false, 1, 3000, 3000},
      {U, ORA, SQL_VARCHAR, 5000, 0, false, 1, 5000, 5000},
      {U, U, SQL_LONGVARCHAR, 70000, 0, true, 1, 70000, 130},
      {U, U, SQL_VARCHAR, 65535, 0, false, 1, 65535, 65535},
      {U, U, SQL_VARCHAR, 65536, 0, true, 1, 65536, 130},
      // Binary types are binary LOBs at any size.
      {U, U, SQL_VARBINARY, 16, 0, true, 2, 16, 130},
      {U, U, SQL_BINARY, 255, 0, true, 2, 255, 130},
      {U, U, SQL_LONGVARBINARY, 0, 0, true, 2, 0, 130},
      // DB2's own LOB codes count only for a DB2 source.
      {DB2, U, kSqlClob, 1000, 0, true, 1, 1000, 130},
      {DB2, U, kSqlBlob, 1000, 0, true, 2, 1000, 130},
      {U, U, kSqlBlob, 1000, 0, false, 1, 1000, 1000},
      {U, U, kSqlBlob, 70000, 0, true, 1, 70000, 130},
      // Fractional seconds that the size leaves out.
      {U, U, SQL_TIME, 8, 6, false, 1, 8, 15},
      {U, U, SQL_TYPE_TIME, 8, 3, false, 1, 8, 12},
      {U, U, SQL_TIME, 15, 6, false, 1, 15, 15},
      {U, U, SQL_TIME, 8, 0, false, 1, 8, 8},
      {MY, U, SQL_TIMESTAMP, 19, 6, false, 1, 19, 26},
      {U, U, SQL_TIMESTAMP, 26, 6, false, 1, 26, 26},
  };
  // Only the three input fields are filled in; the LOB fields and the buffer length keep their
  // defaults until ClassifyColumn runs, so the expectations cover those it leaves alone as well.
  for (const Case& c : kCases) {
    ColumnDesc col;
    col.sqlType = c.type;
    col.columnSize = c.size;
    col.decimalDigits = c.digits;
    ClassifyColumn(col, test::ProfileOf(c.source), c.target);
    std::string where = "source " + std::to_string(c.source) + ", target " + std::to_string(c.target) +
                        ", type " + std::to_string(c.type) + ", size " + std::to_string(c.size) +
                        ", digits " + std::to_string(c.digits);
    EXPECT_EQ(c.lob, col.isLob) << where;
    EXPECT_EQ(c.lobKind, col.lobKind) << where;
    EXPECT_EQ(c.wantSize, col.columnSize) << where;
    EXPECT_EQ(c.wantBuffer, col.bufferLength) << where;
  }
}

// REAL is written with 7 significant digits, DOUBLE and FLOAT with 15, in the manner of %g. A
// positive zero would be the single character "0" and becomes "0.0"; negative zero is already two
// characters and stays "-0".
TEST(FormatFloatText, PrecisionByTypeAndALoneZeroGetsADecimal) {
  struct Case {
    double value;
    SQLSMALLINT type;
    const char* want;
  };
  // %g changes to the exponent form once the decimal exponent reaches the precision.
  // 123456789012345 has exponent 14, below 15, and is written out; 1e15 has exponent 15 and
  // becomes "1e+15".
  const Case kCases[] = {
      {0.0, SQL_DOUBLE, "0.0"},
      {0.0, SQL_REAL, "0.0"},
      {-0.0, SQL_DOUBLE, "-0"},
      {1e-20, SQL_DOUBLE, "1e-20"},
      {3.14159265, SQL_REAL, "3.141593"},
      {3.14159265, SQL_DOUBLE, "3.14159265"},
      {3.14159265, SQL_FLOAT, "3.14159265"},
      {123456789.123456789, SQL_DOUBLE, "123456789.123457"},
      {123456789012345.0, SQL_DOUBLE, "123456789012345"},
      {1e15, SQL_DOUBLE, "1e+15"},
      {1e300, SQL_DOUBLE, "1e+300"},
      {-2.5, SQL_REAL, "-2.5"},
      {100.0, SQL_DOUBLE, "100"},
      {-1.2345678901234567e-308, SQL_DOUBLE, "-1.23456789012346e-308"},
  };
  for (const Case& c : kCases) {
    // kFloatTextMin has to hold the longest text plus its terminator. The last row alone takes 22
    // characters, so 23 bytes: a sign, 15 digits, a point and "e-308".
    char out[kFloatTextMin];
    size_t n = FormatFloatText(c.value, c.type, out, sizeof out);
    EXPECT_EQ(std::string(c.want), std::string(out, n)) << "value " << c.value << " type " << c.type;
    // The returned length leaves out the terminator, which must still be there for callers that
    // read the buffer as a C string.
    EXPECT_EQ('\0', out[n]);
  }
}

// The texts as snprintf and strtod made them: what the float texts must stay byte for byte.
std::string PrintfText(double value, SQLSMALLINT type, size_t size) {
  std::string out(size, '\0');
  // snprintf returns the length the whole text would have, even when it was cut, so n may be
  // larger than what stands in out.
  int n = std::snprintf(out.data(), size, "%.*g", type == SQL_REAL ? 7 : 15, value);
  // "0.0" takes four bytes with its terminator. In a smaller buffer the zero stays "0", and at
  // size 1 nothing but the terminator fits, so out[0] is not '0' and the test fails as it should.
  if (n == 1 && out[0] == '0' && size >= 4) return "0.0";
  // At most size - 1 characters were written. One third in 5 bytes has n = 17 and yields the first
  // 4 characters, "0.33". A size of 0 would wrap around here, so size must be at least 1.
  return out.substr(0, std::min(static_cast<size_t>(n), size - 1));
}

// The model for the exact texts: the rounded text is kept when it reads back as the same value,
// otherwise the shortest text that does is used. One third gives "0.333333333333333" first, which
// reads back as a different double, so the result is "0.3333333333333333".
std::string PrintfExactText(double value, SQLSMALLINT type, size_t size) {
  std::string text = PrintfText(value, type, size);
  const double back = std::strtod(text.c_str(), nullptr);
  const bool real = type == SQL_REAL;
  // REAL is compared as float because that is all the column holds; 0.1f widened to double is not
  // 0.1, yet "0.1" is its exact REAL text. The check for an empty text matters at size 1, where
  // strtod of "" gives 0 and would pass for the value 0. NaN never equals itself and so goes on to
  // to_chars.
  if (!text.empty() && (real ? static_cast<float>(back) == static_cast<float>(value) : back == value)) return text;
  char out[64];
  // The end is one short of size to leave room for the terminator that the tested function writes.
  // The range must stay inside out, so size may not exceed 65.
  std::to_chars_result r = real ? std::to_chars(out, out + size - 1, static_cast<float>(value))
                                : std::to_chars(out, out + size - 1, value);
  // to_chars does not cut: if the text does not fit it reports an error, and the expected result
  // is empty. So 12345 in 5 bytes gives "1234" as a rounded text but "" as an exact one, since a
  // cut number would read back as another value.
  return r.ec == std::errc() ? std::string(out, r.ptr) : std::string();
}

// Runs both formatters on one value and compares them with the printf models above. An ASSERT
// leaves just this helper, so the calling loop goes on with its next value after a failure.
void ExpectSameFloatTexts(double value, SQLSMALLINT type, size_t size = kFloatTextMin) {
  // Filling with 'x' means that the '\0' expected after the first text must have been written by
  // the formatter and was not there already.
  std::vector<char> out(size + 1, 'x');
  size_t n = FormatFloatText(value, type, out.data(), size);
  ASSERT_EQ(PrintfText(value, type, size), std::string(out.data(), n)) << "value " << value << " type " << type;
  ASSERT_EQ('\0', out[n]);
  n = FormatExactFloatText(value, type, out.data(), size);
  ASSERT_EQ(PrintfExactText(value, type, size), std::string(out.data(), n)) << "exact, value " << value << " type " << type;
  ASSERT_EQ('\0', out[n]);
}

TEST(FormatFloatText, SameTextsAsPrintfForTheHardCases) {
  // The values sit where rounding or range turns a result: 9999999999999999 rounds up to "1e+16"
  // at 15 digits, 16777217 has no float of its own, and the largest double rounds to a text that
  // overflows when read back, which forces the exact path. Zeros, infinities, NaNs and subnormals
  // are included because they bypass the normal digit handling.
  const double kValues[] = {
      0.0, -0.0, 1.0, -1.0, 0.1, 0.3, 1.0 / 3, 2.0 / 3, 100.0, 1e15, 1e16, 999999999999999.0,
      9999999999999999.0, 123456789012345.0, 1234567890123456.0, 0.000123456789012345, 1e-5, 1e-4,
      9.99999999999999e-5, 5e-324, 2.2250738585072014e-308, 2.2250738585072009e-308,
      std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<float>::max(), std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
      0.5, 1.5, 2.5, 0.15, 0.25, 0.35, 1e21, 1e22, 1e23, 5e-5, 123.456, 3.4028235e38, 16777217.0,
      9007199254740993.0, 0.1f, 3.14159265358979, 2.718281828459045, 1.7976931348623157e308};
  for (double v : kValues) {
    for (SQLSMALLINT type : {SQL_DOUBLE, SQL_REAL, SQL_FLOAT}) ExpectSameFloatTexts(v, type);
  }
  // A buffer too small for the text gets it cut as snprintf cuts it.
  for (size_t size : {1, 2, 3, 4, 5, 8}) {
    // Size 1 has room for the terminator alone and 4 is the first size that takes "0.0". The other
    // values are longer than most of these buffers, so the rounded text is cut while the exact one
    // turns empty.
    for (double v : {0.0, 1.0 / 3, -1.5e-300, 12345.0}) ExpectSameFloatTexts(v, SQL_DOUBLE, size);
  }
}

TEST(FormatFloatText, SameTextsAsPrintfForRandomValues) {
  // The seed is fixed so that a failing value comes up again on the next run with the same
  // library.
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> uniform(-1e6, 1e6);
  std::uniform_int_distribution<int> digits(1, 17);
  char text[64];
  for (int i = 0; i < 200000; ++i) {
    double v;
    // The remainder of 4 picks how the value is made and the remainder of 3 below picks the type.
    // The two have no common factor, so within 12 rounds each way of making a value meets both
    // REAL and DOUBLE.
    switch (i % 4) {
      case 0: {  // any bit pattern: every exponent, subnormals, NaNs
        const uint64_t bits = random();
        // Copying the bytes is the defined way to reinterpret the bits; a pointer cast would break
        // the aliasing rules.
        std::memcpy(&v, &bits, sizeof v);
        break;
      }
      case 1: v = uniform(random); break;
      // Going through float yields doubles whose low bits are zero, as a REAL column delivers
      // them. Their 15-digit texts show the widening, as 0.100000001490116 does for 0.1f.
      case 2: v = static_cast<float>(uniform(random)); break;
      default:  // a decimal text of a few digits, as values are typed
        // This branch sees i with remainder 3 by 4, so i % 40 runs 3, 7, up to 39 and the power of
        // ten runs from -17 to 19. That covers both the plain and the exponent form.
        std::snprintf(text, sizeof text, "%.*g", digits(random), uniform(random) * std::pow(10.0, (i % 40) - 20));
        v = std::strtod(text, nullptr);
    }
    ExpectSameFloatTexts(v, i % 3 == 0 ? SQL_REAL : SQL_DOUBLE);
  }
}

// SQLite3's long exact text of a double (quote() gives 20 digits where 15 do not read back)
// becomes the shortest text that reads back the same; every other text stays as it is.
TEST(ShortenExactText, LongExactTextsBecomeTheShortestOneThatReadsBackTheSame) {
  // The rewritten rows have a long mantissa and an exponent. Long digits without an exponent are
  // left alone, since shortening them would change stored text, and a trailing "x" shows that the
  // entire text has to be a number.
  const std::pair<const char*, const char*> cases[] = {
      {"3.00000000000000044408e-01", "0.30000000000000004"},
      {"-1.79769313486231562234e+308", "-1.7976931348623157e+308"},
      {"2.22507385850720138345e-308", "2.2250738585072014e-308"},
      {"1.00000000000000022204e+00", "1.0000000000000002"},
      {"0.1", "0.1"},
      {"1.0e+22", "1.0e+22"},
      {"4.94065645841247e-324", "4.94065645841247e-324"},
      {"Inf", "Inf"},
      // Texts the column holds as texts keep their digits.
      {"123456789012345678901234", "123456789012345678901234"},
      {"1.2345678901234567890123", "1.2345678901234567890123"},
      {"3.00000000000000044408e-01x", "3.00000000000000044408e-01x"},
  };
  for (const auto& [in, want] : cases) {
    char text[64] = {};
    std::snprintf(text, sizeof text, "%s", in);
    // The text is shortened inside its own buffer. The length passed in is that of the old text,
    // the return value that of the new one, and the buffer size is given separately.
    size_t n = ShortenExactText(text, std::char_traits<char>::length(in), sizeof text);
    EXPECT_EQ(std::string(want), std::string(text, n)) << in;
  }
}

// The keyword is matched in any case, blanks around the parts are allowed and a missing scale
// counts as 0. Precision must be at least 1 and not beyond the accepted range, and scale may equal
// it but not exceed it: (5,5) passes, (2,3) does not.
TEST(ParseDeclaredDecimal, PrecisionAndScaleOfADeclaredDecimal) {
  struct Case {
    const char* declared;
    bool ok;
    SQLULEN precision;
    SQLSMALLINT scale;
  };
  const Case cases[] = {
      {"decimal(8,2)", true, 8, 2},   {"NUMERIC(10)", true, 10, 0},  {"DECIMAL ( 12 , 4 )", true, 12, 4},
      {"dec(5,5)", true, 5, 5},       {"decimal", false, 0, 0},      {"varchar(8)", false, 0, 0},
      {"decimal(2,3)", false, 0, 0},  {"decimal(0)", false, 0, 0},   {"decimal(8,2", false, 0, 0},
      {"decimal(99999)", false, 0, 0}, {"decimal(-1)", false, 0, 0},
  };
  for (const Case& c : cases) {
    SQLULEN precision = 0;
    SQLSMALLINT scale = 0;
    EXPECT_EQ(c.ok, ParseDeclaredDecimal(c.declared, precision, scale)) << c.declared;
    // After a refusal the outputs are not looked at, so callers must not use them when the result
    // is false.
    if (c.ok) {
      EXPECT_EQ(c.precision, precision) << c.declared;
      EXPECT_EQ(c.scale, scale) << c.declared;
    }
  }
}

// The whole text must be one of the spellings, with an optional sign and in any case. Beginnings
// such as "in" and longer words such as "info" or "Nano" fail, so ordinary text values are not
// taken for floats.
TEST(IsNonFiniteText, InfinitiesAndNanInTheirSpellingsOnly) {
  for (const char* text : {"inf", "-inf", "Inf", "-Inf", "+INF", "Infinity", "-Infinity", "NaN", "nan", "-nan"}) {
    EXPECT_TRUE(IsNonFiniteText(text, std::char_traits<char>::length(text))) << text;
  }
  for (const char* text : {"", "-", "1.5", "-1e308", "in", "info", "Nano", "i", "N", "0"}) {
    EXPECT_FALSE(IsNonFiniteText(text, std::char_traits<char>::length(text))) << text;
  }
}

TEST(IsExcludedColumn, WholeItemsSeparatedByCommasAndBlanksIgnoringCase) {
  // The item of 300 characters pushes TAIL far back, so a list copied into a short fixed buffer
  // would lose it. Asking for "TAI" then makes sure that the beginning of an item is not enough.
  const std::string longList = std::string(300, 'x') + ",TAIL";
  struct Case {
    std::string list;
    const char* name;
    bool want;
  };
  // Commas and blanks both end an item, and empty items between them are skipped. An empty name
  // matches nothing, even though "  ,Name,, " contains empty items.
  const Case kCases[] = {
      {"NAME, PRICE", "NAME", true},
      {"NAME, PRICE", "XNAME", false},
      {"NAME, PRICE", "PRICE", true},
      {"XNAME,NAME", "XNAME", true},
      {"XNAME,NAME", "NAME", true},
      {"name price", "NAME", true},
      {"  ,Name,, ", "NAME", true},
      {"NAMES", "NAME", false},
      {"NAME", "NAMES", false},
      {"PRICE", "PRICE2", false},
      {"", "NAME", false},
      {"NAME", "", false},
      {longList, "TAIL", true},
      {longList, "TAI", false},
      // A name with a blank is found as written in the list.
      {"Unit Price, QTY", "UNIT PRICE", true},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.want, IsExcludedColumn(&c.list, c.name)) << "list: " << c.list << " name: " << c.name;
  }
  // A null list means that no exclusions were given, so no column is left out.
  EXPECT_FALSE(IsExcludedColumn(nullptr, "NAME"));
}

// A source of the given kind with a user, not connected: the name rules read only these.
struct SourceOf {
  OdbcSource source;
  SourceOf(DbmsKind kind, const std::string& user) {
    test::DescribeAs(source, kind);
    source.userName = user;
  }
};

// Everything after the first dot belongs to the name, further dots included. A MySQL source keeps
// the case because its names may depend on it; the other kinds here fold both parts to upper case.
TEST(SplitQualifiedName, FirstDotSeparatesAndCaseFollowsTheSource) {
  const std::string longPart(200, 'q');
  struct Case {
    DbmsKind kind;
    std::string in, owner, name;
  };
  const Case kCases[] = {
      {ORA, "a.b.c", "A", "B.C"},
      {MY, "a.b.c", "a", "b.c"},
      {ORA, "emp", "", "EMP"},
      {U, "scott.emp", "SCOTT", "EMP"},
      {MY, "Scott.Emp", "Scott", "Emp"},
      {MSS, "dbo.Order Details", "DBO", "ORDER DETAILS"},
      {ORA, ".emp", "", "EMP"},
      {ORA, "scott.", "SCOTT", ""},
      // Parts of any length are kept whole.
      {MY, longPart + "." + longPart, longPart, longPart},
  };
  for (const Case& c : kCases) {
    SourceOf s(c.kind, "");
    // The starting values prove that both outputs are overwritten even when a part is empty: "emp"
    // must set the owner to "", not leave what the caller had there.
    std::string owner = "stale", name = "stale";
    s.source.SplitQualifiedName(c.in, owner, name);
    EXPECT_EQ(c.owner, owner) << "kind " << c.kind << " in " << c.in;
    EXPECT_EQ(c.name, name) << "kind " << c.kind << " in " << c.in;
  }
}

// An owner written in the name wins over the user, so "hr.emp" gives HR for user scott. Without
// one, the user is folded to upper case and filled in for these three kinds; an empty user leaves
// the owner empty.
TEST(SplitWithDefaultOwner, UserBecomesOwnerForDb2OracleAndSqlServer) {
  struct Case {
    DbmsKind kind;
    const char* user;
    const char* in;
    const char* owner;
  };
  const Case kCases[] = {
      {ORA, "scott", "emp", "SCOTT"}, {DB2, "scott", "emp", "SCOTT"}, {MSS, "scott", "emp", "SCOTT"},
      {MY, "scott", "emp", ""},       {U, "scott", "emp", ""},        {ADV, "scott", "emp", ""},
      {ORA, "scott", "hr.emp", "HR"}, {ORA, "", "emp", ""},
  };
  for (const Case& c : kCases) {
    SourceOf s(c.kind, c.user);
    std::string owner, name;
    s.source.SplitWithDefaultOwner(c.in, owner, name);
    EXPECT_EQ(c.owner, owner) << "kind " << c.kind << " user " << c.user << " in " << c.in;
  }
}

// The result works like strcmp: 0 means the catalog row is the wanted table. The qualified name
// gets its default owner first, so "emp" for user scott on Oracle looks for SCOTT.EMP, and a field
// the catalog gave as NULL is not held against the row.
TEST(MatchesQualifiedName, CatalogRowsOfTheSameTable) {
  struct Case {
    DbmsKind kind;
    const char* qualified;
    const char* ownerField;  // null: the catalog gave NULL
    const char* nameField;
    bool match;
  };
  const Case kCases[] = {
      {ORA, "emp", "SCOTT   ", "EMP", true},  // the user with trailing blanks
      {ORA, "emp", "HR", "EMP", false},
      {ORA, "hr.emp", "hr", "emp \t", true},
      {ORA, "hr.emp", nullptr, "EMP", true},
      {ORA, "hr.emp", "HR", nullptr, true},
      {ORA, "hr.emp", "HR", "DEPT", false},
      {ORA, "hr.emp", "HR", "EMPLOYEES", false},
      {MY, "tavro_test.people", "tavro_test", "people", true},
      {MY, "other.people", "tavro_test", "people", false},
      // A bare name on a source without an owner per user accepts the source's default.
      {U, "emp", "public", "emp", true},
      {U, "hr.emp", "public", "emp", false},
  };
  for (const Case& c : kCases) {
    SourceOf s(c.kind, "scott");
    // Zeroed buffers leave an empty string where the catalog gave NULL; the indicator, not the
    // text, tells the two apart.
    char owner[132] = {};
    char name[132] = {};
    if (c.ownerField != nullptr) std::snprintf(owner, sizeof owner, "%s", c.ownerField);
    if (c.nameField != nullptr) std::snprintf(name, sizeof name, "%s", c.nameField);
    // The 5 merely says that a value is present. "tavro_test" has 10 characters and must still
    // match, so the comparison goes by the terminated text and not by this length.
    int diff = s.source.MatchesQualifiedName(c.qualified, owner, name, c.ownerField ? 5 : SQL_NULL_DATA,
                                             c.nameField ? 5 : SQL_NULL_DATA);
    EXPECT_EQ(c.match, diff == 0) << "kind " << c.kind << " name " << c.qualified << " row "
                                  << (c.ownerField ? c.ownerField : "(null)") << "."
                                  << (c.nameField ? c.nameField : "(null)");
  }
  // The fields are trimmed in the caller's buffers.
  SourceOf s(ORA, "scott");
  // These are arrays and not pointers to literals because the call writes its terminator into
  // them. The lengths 7 and 4 count the trailing blanks and the carriage return.
  char owner[] = "SCOTT  ";
  char name[] = "EMP\r";
  EXPECT_EQ(0, s.source.MatchesQualifiedName("emp", owner, name, 7, 4));
  EXPECT_STREQ("SCOTT", owner);
  EXPECT_STREQ("EMP", name);
}

// A name is quoted when it is reserved for the kind or holds characters that cannot stand bare
// there, and a closing quote inside it is doubled. A name that is already one complete quoted
// identifier is returned unchanged, so quoting twice does no harm.
TEST(QuoteIdentifier, BlanksAndReservedWordsAreQuotedInTheKindsSyntax) {
  struct Case {
    DbmsKind kind;
    const char* name;
    const char* want;
  };
  // A leading quote alone does not make a name quoted: "[a];drop" does not end with its bracket,
  // so it is wrapped whole and its "]" doubled. In the line break row CR and LF become one blank
  // each, hence the two blanks after "a". Its literal is split before "d" and "e" because those
  // are hex digits and would otherwise join the escape.
  const Case kCases[] = {
      {ORA, "ORDER", "\"ORDER\""},
      {ORA, "order", "\"order\""},
      {DB2, "ORDER", "\"ORDER\""},
      {MSS, "ORDER", "[ORDER]"},
      {DB2, "ORDERS", "ORDERS"},
      {U, "ORDER", "ORDER"},
      {ADV, "date", "\"date\""},
      {MSS, "Unit Price", "[Unit Price]"},
      {MSS, "[Unit Price]", "[Unit Price]"},
      {ORA, "Unit Price", "\"Unit Price\""},
      {ORA, "\"Unit Price\"", "\"Unit Price\""},
      {MY, "Unit Price", "`Unit Price`"},
      {MY, "`Unit Price`", "`Unit Price`"},
      {MY, "order", "`order`"},
      {MY, "a`b c", "`a``b c`"},
      {MSS, "a]b c", "[a]]b c]"},
      {ORA, "a\"b c", "\"a\"\"b c\""},
      {DB2, "select", "\"select\""},
      {MSS, "Key", "[Key]"},
      {kDbmsSybase, "key", "\"key\""},
      {ORA, "select", "\"select\""},
      {U, "Unit Price", "\"Unit Price\""},
      {ORA, "my-col", "my-col"},
      {ORA, "1abc", "1abc"},
      {ORA, "Mixed", "Mixed"},
      {MY, "my-col", "`my-col`"},
      {MY, "x`y", "`x``y`"},
      {MY, "\xC3\xA4$1", "\xC3\xA4$1"},
      // A name from the catalog never ends the statement or opens a string or comment.
      {ORA, "c);drop table t;--", "\"c);drop table t;--\""},
      {MY, "a'b", "`a'b`"},
      {MSS, "x--y", "[x--y]"},
      // Nor does a line break start a script line with the rest of the name.
      {DB2, "two\nlines", "\"two lines\""},
      {ORA, "a\r\nb\vc\xC2\x85" "d\xE2\x80\xA8" "e", "\"a  b c d e\""},
      {ORA, "\"a\" int);drop", "\"\"\"a\"\" int);drop\""},
      {ORA, "\"a\"\"b\"", "\"a\"\"b\""},
      {MSS, "[a];drop", "[[a]];drop]"},
      // PostgreSQL folds a bare name to lower case: only a name that folds to itself stays bare.
      {kDbmsPostgres, "emp_no", "emp_no"},
      {kDbmsPostgres, "EMP", "\"EMP\""},
      {kDbmsPostgres, "Mixed", "\"Mixed\""},
      {kDbmsPostgres, "select", "\"select\""},
      {kDbmsPostgres, "time", "\"time\""},
      {kDbmsPostgres, "1abc", "\"1abc\""},
      {kDbmsPostgres, "my-col", "\"my-col\""},
      {kDbmsPostgres, "a\"b c", "\"a\"\"b c\""},
      {kDbmsPostgres, "x$y", "x$y"},
      {kDbmsPostgres, "\xC3\xA4\xC3\x96", "\xC3\xA4\xC3\x96"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.want, QuoteIdentifier(c.name, c.kind)) << "kind " << c.kind << " name " << c.name;
}

// The source kind decides how the name is split and folded, the second kind which quotes are used.
// If nothing needs quotes the name comes back as written, so "scott.emp" keeps its lower case;
// once one part needs them, both parts are folded and quoted.
TEST(QuoteQualifiedName, OnlyBlanksQuoteAndPartsSplitByTheSourcesRules) {
  struct Case {
    DbmsKind source, kind;
    const char* name;
    const char* want;
  };
  // A reserved word is quoted when it stands alone but not behind an owner: DATE becomes "DATE" in
  // quotes while SCOTT.DATE stays bare.
  const Case kCases[] = {
      {MSS, MSS, "dbo.Order Details", "[DBO].[ORDER DETAILS]"},
      {MY, ORA, "dbo.Order Details", "\"dbo\".\"Order Details\""},
      {MY, ORA, "s.t;drop", "\"s\".\"t;drop\""},
      {MY, MY, "t);x--", "`t);x--`"},
      {MY, ORA, "\"a\";drop", "\"\"\"a\"\";drop\""},
      {ORA, ORA, "SCOTT.DATE", "SCOTT.DATE"},
      {ORA, ORA, "scott.emp", "scott.emp"},
      {MSS, MSS, "Order Details", "[ORDER DETAILS]"},
      {MSS, MSS, "[dbo].[Order Details]", "[DBO].[ORDER DETAILS]"},
      {ORA, ORA, "My Schema.emp", "\"MY SCHEMA\".\"EMP\""},
      {MY, MSS, "a.b c.d", "[a].[b c.d]"},
      // A bare reserved word is one identifier and needs its quotes.
      {MY, MY, "order", "`order`"},
      {ORA, ORA, "DATE", "\"DATE\""},
      {MY, MY, "orders", "orders"},
      {ORA, MY, "rv.Order Items", "`rv`.`Order Items`"},
      // For MySQL a character that is no part of a bare name quotes the name too.
      {ORA, MY, "a-b", "`a-b`"},
      {ORA, MY, "s.a-b", "`s`.`a-b`"},
      {ORA, MY, "s.\xC3\xA4_b$1", "s.\xC3\xA4_b$1"},
  };
  for (const Case& c : kCases) {
    SourceOf s(c.source, "");
    EXPECT_EQ(c.want, QuoteQualifiedName(s.source, c.name, c.kind))
        << "source " << c.source << " kind " << c.kind << " name " << c.name;
  }
}

// The one name of an output table in every script: each part quoted as a column name would
// be (a reserved owner too), a quoted owner upper-cased for targets other than MySQL, a
// period inside a part kept inside its quotes.
TEST(TargetTableName, EachPartQuotedAsTheTargetNeedsIt) {
  const DbmsKind PG = kDbmsUndefined;  // a source of no kind of its own, as PostgreSQL and SQLite3
  struct Case {
    DbmsKind source, kind;
    const char* owner;
    const char* table;
    const char* want;
  };
  // Two rules meet here. A reserved word gets quotes for its own part alone, as in SCOTT."DATE",
  // while a blank or another odd character quotes both parts, as in `HR`.`E%P`. An owner is
  // upper-cased just when it is quoted, so rw_db stays lower case in the bare form. A table "a.b"
  // with no owner is one identifier and is not split at its dot.
  const Case kCases[] = {
      {PG, ORA, "PUBLIC", "track", "\"PUBLIC\".track"},
      {PG, ORA, "public", "track", "\"PUBLIC\".track"},
      {PG, MSS, "public", "track", "[PUBLIC].track"},
      {PG, kDbmsSybase, "PUBLIC", "track", "\"PUBLIC\".track"},
      {PG, kDbmsDb2, "PUBLIC", "track", "\"PUBLIC\".track"},
      {MY, kDbmsDb2, "RW_DB", "language", "RW_DB.\"language\""},
      {MY, kDbmsDb2, "rw_db", "language", "rw_db.\"language\""},
      {MY, MY, "rw_db", "language", "rw_db.language"},
      {PG, MY, "public", "order", "public.`order`"},
      {PG, ORA, "", "order", "\"order\""},
      {PG, ORA, "", "a.b", "\"a.b\""},
      {ORA, ORA, "SCOTT", "DATE", "SCOTT.\"DATE\""},
      {ORA, ORA, "SCOTT", "EMP", "SCOTT.EMP"},
      {MSS, MSS, "dbo", "Order Details", "[DBO].[ORDER DETAILS]"},
      {MY, ORA, "dbo", "Order Details", "\"DBO\".\"Order Details\""},
      {ORA, MY, "HR", "E%P", "`HR`.`E%P`"},
  };
  for (const Case& c : kCases) {
    SourceOf s(c.source, "");
    EXPECT_EQ(c.want, TargetTableName(s.source, c.owner, c.table, c.kind))
        << "source " << c.source << " kind " << c.kind << " " << c.owner << "." << c.table;
  }
}

TEST(IsReservedWord, EachTargetsOwnListAndTheShortListForAdvantage) {
  const char* kWords[] = {"DESC",    "GROUP", "KEY",   "TYPE",  "ORDER",  "DATE",  "USER", "DEFAULT",
                          "COMMENT", "FILE",  "INDEX", "TABLE", "UNIQUE", "START", "MODE"};
  // These words are reserved for both Oracle and Advantage. The lower-case lookup for Advantage
  // shows that case does not count, and the undefined kind and Access reserve none of them.
  for (const char* w : kWords) {
    EXPECT_TRUE(IsReservedWord(w, ORA)) << w;
    EXPECT_TRUE(IsReservedWord(ToLower(w), ADV)) << w;
    for (DbmsKind k : {U, kDbmsAccess}) EXPECT_FALSE(IsReservedWord(w, k)) << w << " " << k;
  }
  // Words each target refuses as a bare name, and words it takes.
  struct Case {
    DbmsKind kind;
    const char* word;
    bool reserved;
  };
  // The text is compared whole and untrimmed, so "USER " with its blank is not reserved although
  // "USER" is. DATE is reserved for Oracle but not for SQL Server or MySQL, which is why the
  // target kind must be passed and no common list would do.
  const Case kCases[] = {
      {ORA, "SELECT", true},  {ORA, "number", true},  {ORA, "DESCR", false}, {ORA, "ORDERS", false},
      {ORA, "", false},       {ORA, "USER ", false},  {ADV, "SELECT", false}, {DB2, "select", true},
      {DB2, "KEY", true},     {DB2, "NAME", false},   {MSS, "key", true},    {MSS, "DATE", false},
      {kDbmsSybase, "key", true}, {kDbmsSybase, "NAME", false}, {MY, "order", true},
      {MY, "key", true},      {MY, "DATE", false},    {MY, "name", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.reserved, IsReservedWord(c.word, c.kind)) << c.kind << " " << c.word;
}

TEST(TextHelpers, TrimRightReplaceCharDoubleChar) {
  struct Trim {
    std::string in, want;
  };
  // Blanks and control characters are cut from the end alone. Where char is signed, UTF-8 bytes
  // are negative, so a plain comparison with ' ' would cut the last letter of the final row.
  const Trim kTrims[] = {
      {"   ", ""}, {"ABC\t \r", "ABC"}, {"a b ", "a b"}, {"", ""}, {"x\n\x01", "x"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8 bytes are text, not control characters
  };
  for (const Trim& t : kTrims) {
    std::string text = t.in;
    EXPECT_EQ(t.want, TrimRight(text)) << "input: " << t.in;
  }
  std::string name = "order details x";
  EXPECT_EQ("order_details_x", ReplaceChar(name, ' ', '_'));
  // A backslash at the very end is doubled too; left single, it would escape whatever follows the
  // text in a script.
  EXPECT_EQ("C:\\\\out\\\\", DoubleChar("C:\\out\\", '\\'));
  EXPECT_EQ("", DoubleChar("", '\\'));
}

}  // namespace
}  // namespace tavro
