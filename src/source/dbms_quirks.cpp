#include "source/dbms_quirks.h"

#include "core/text.h"
#include "source/column_desc.h"
#include "source/odbc_source.h"

namespace tavro {

bool IsSqliteSource(const OdbcSource& source) {
  return ToUpper(source.dbmsName).find("SQLITE") != std::string::npos;
}

bool IsPostgresSource(const OdbcSource& source) {
  return ToUpper(source.dbmsName).find("POSTGRES") != std::string::npos;
}

ValueRange DescribeValueRange(const OdbcSource& source, const ColumnDesc& c) {
  ValueRange r;
  r.sqlType = c.sqlType;
  r.size = c.columnSize;
  r.fractionDigits = c.decimalDigits;
  r.isUnsigned = c.isUnsigned && IsIntegerType(c.sqlType);
  const bool longType = IsLongCharType(c.sqlType) || c.sqlType == SQL_LONGVARBINARY;
  if (IsSqliteSource(source)) {
    constexpr SQLSMALLINT kSqliteTimestampDigits = 6;
    if (c.sqlType == SQL_INTEGER) r.sqlType = SQL_BIGINT;
    if (c.sqlType == SQL_BINARY || c.sqlType == SQL_VARBINARY) r.sqlType = SQL_LONGVARBINARY;
    if (IsBinaryType(c.sqlType) || longType) r.size = 0;
    if (IsTimestampType(c.sqlType) && c.decimalDigits == 0) r.fractionDigits = kSqliteTimestampDigits;
  } else if (IsPostgresSource(source) && longType) {
    r.size = 0;
  } else if (source.sourceKind == kDbmsMySql && c.sqlType == SQL_BINARY && c.isUnsigned) {
    // MariaDB describes BIT(n) with n above 1 as an unsigned SQL_BINARY of size n (bits),
    // which the catalog's column size then replaces by a byte count: the widest BIT holds
    // every such value.
    constexpr SQLULEN kWidestBit = 64;
    r.sqlType = SQL_BIT;
    r.size = kWidestBit;
  }
  return r;
}

}  // namespace tavro
