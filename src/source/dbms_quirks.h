// What depends on the source DBMS and its driver, decided in one place: the ways a driver
// describes, names or returns things differently from what the writers expect. The rest of
// the system asks these functions instead of testing sourceKind or dbmsName itself.
#pragma once

#include <sql.h>

#include <string>

#include "core/kinds.h"

namespace tavro {

class OdbcSource;
struct ColumnDesc;

// True when the source is the SQLite3 driver (detected by its DBMS name; it has no kind
// of its own).
bool IsSqliteSource(const OdbcSource& source);
// True for PostgreSQL (psqlODBC); it has no kind of its own either.
bool IsPostgresSource(const OdbcSource& source);

// What a column can hold, as far as the source's description tells it truly: the type, the
// size and the fraction digits a target column needs so that every value the source can
// send fits. Where a driver's answer is known to understate its values, this corrects it.
struct ValueRange {
  SQLSMALLINT sqlType = 0;
  SQLULEN size = 0;          // 0: no size the driver can know (as large as the type allows)
  SQLSMALLINT fractionDigits = 0;  // of the seconds of a time or timestamp
  bool isUnsigned = false;   // an integer without negative values
};
// SQLite3 describes its 64-bit INTEGER as SQL_INTEGER and every blob as SQL_BINARY of 255
// (its blobs and texts are of any size), and its timestamps with 0 fraction digits although
// they hold fractions; psqlODBC gives its long types its own size setting (or 0 for bytea),
// not a size of the column; MariaDB describes BIT(n) with n above 1 as an unsigned
// SQL_BINARY of size n.
ValueRange DescribeValueRange(const OdbcSource& source, const ColumnDesc& column);

}  // namespace tavro
