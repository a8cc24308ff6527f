// Description and buffers of one result column of the export query; every writer of a table
// reads the same array.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

namespace tavro {

// DB2 driver's large-object type codes.
constexpr SQLSMALLINT kSqlBlob = -98;
constexpr SQLSMALLINT kSqlClob = -99;

// Size of a LOB chunk buffer.
constexpr size_t kLobChunkSize = 65536;
// Text width given to every LOB column (the reference written for it in the data file).
constexpr SQLULEN kLobBufferLength = 130;
// Room for a described column name; a longer one makes the description fail. The room grows
// to the source's own limit where the driver names a larger one, up to kColumnNameMaximum.
constexpr SQLSMALLINT kColumnNameLimit = 128;
constexpr SQLSMALLINT kColumnNameMaximum = 1024;

struct ColumnDesc {
  std::string name;              // column name as the driver reports it
  SQLSMALLINT nameLength = 0;    // length reported with the name
  SQLSMALLINT sqlType = 0;       // ODBC SQL type code
  SQLULEN columnSize = 0;        // column size (precision for numbers)
  SQLSMALLINT decimalDigits = 0; // scale
  SQLULEN bufferLength = 0;      // width of the value as text (bound buffer less terminator)
  SQLSMALLINT nullable = 0;      // 0 no nulls, 1 nullable, 2 unknown
  bool isUnsigned = false;       // SQL_DESC_UNSIGNED of a numeric or SQL_BINARY column
  SQLLEN indicator = 0;          // fetched length; SQL_NULL_DATA for NULL
  std::string defaultText;       // column default (catalog); empty
  SQLLEN defaultLength = -1;     // -1 none
  std::string commentText;       // column comment (catalog)
  bool autoIncrement = false;     // the source numbers it (AUTO_INCREMENT, identity, serial)
  bool carryAutoIncrement = false;  // the target numbers it too (MySQL: it leads the primary key)
  std::string ownType;           // a MySQL-family ENUM, SET, YEAR or geometry type, as the source has it
  bool catalogNotNull = false;   // the catalog's column row says NOT NULL (its description may not)
  std::string uncarriedDefault;  // a default the target cannot run as the source wrote it (catalog)
  std::string uncarriedOnUpdate;  // a MySQL-family ON UPDATE the target has no form for (catalog)
  bool isLob = false;            // exported as a large object
  short lobKind = 1;             // 1 character LOB, 2 binary LOB
  bool excluded = false;         // left out of every output
  std::vector<char> buffer;      // bound value buffer or LOB chunk buffer
  double doubleValue = 0;        // bound value of a float column formatted by the system
  std::string floatFormat;       // "%.15g" or "%.7g" for such a column
  short bitCount = 0;            // a MySQL BIT(n) column: n; read as bytes, written as its number
  unsigned char bitBytes[8] = {};  // bound value of such a column (big-endian, up to 64 bits)
  // Read through the source's exact-value expression (ExactValueExpression): bound as text,
  // and a long exact text is written as the shortest one that reads back the same.
  bool exactText = false;
  // A numeric declared without precision and scale (PostgreSQL): the target type is chosen
  // from the digits its exported values have, counted here by the data file writer.
  bool unboundedNumeric = false;
  bool digitsCounted = false;    // at least one value was counted
  size_t integerDigits = 0;      // the most digits before the point of a value
  size_t scaleDigits = 0;        // the most digits after the point of a value

  // The fetched value: bound text, read by its length indicator.
  const char* data() const { return buffer.data(); }
};

inline bool IsCharType(SQLSMALLINT t) {
  return t == SQL_CHAR || t == SQL_WCHAR || t == SQL_VARCHAR || t == SQL_WVARCHAR;
}
inline bool IsLongCharType(SQLSMALLINT t) { return t == SQL_LONGVARCHAR || t == SQL_WLONGVARCHAR; }
inline bool IsIntegerType(SQLSMALLINT t) {
  return t == SQL_TINYINT || t == SQL_SMALLINT || t == SQL_INTEGER || t == SQL_BIGINT;
}
inline bool IsFloatType(SQLSMALLINT t) { return t == SQL_FLOAT || t == SQL_REAL || t == SQL_DOUBLE; }
inline bool IsTimestampType(SQLSMALLINT t) { return t == SQL_TIMESTAMP || t == SQL_TYPE_TIMESTAMP; }
inline bool IsDateType(SQLSMALLINT t) { return t == SQL_DATE || t == SQL_TYPE_DATE; }
inline bool IsTimeType(SQLSMALLINT t) { return t == SQL_TIME || t == SQL_TYPE_TIME; }
inline bool IsBinaryType(SQLSMALLINT t) {
  return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY;
}

}  // namespace tavro
