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

// A table the catalog named (owner may be empty), as a statement sent to this source must
// write it to select exactly that object: each part stays bare when the bare form means the
// same name (a plain identifier in the case the source folds to, not a reserved word), and
// is enclosed in the source's identifier quotes otherwise.
// The n of a MySQL BIT(n) column (the driver describes BIT(1) as SQL_BIT and wider ones as
// binary, and hands out raw bytes); 0 for any other column. Asks the driver for the type name
// of result column number of stmt.
short MySqlBitCount(const OdbcSource& source, SQLHSTMT stmt, SQLUSMALLINT number, const ColumnDesc& column);

// Before a column is classified: a MySQL BIT column is a number, not a large object; BIT(1)
// is a bit (written 0 or 1), a wider one an integer with room for its largest value.
void DescribeAsSource(ColumnDesc& column);

// After a column is classified: text widths the driver describes narrower than the values
// it hands out. MySQL TIME is a duration ("-838:59:59", two characters more than described);
// SQLite3 keeps 64-bit values in every integer column ("-9223372036854775808").
void WidenTextWidth(const OdbcSource& source, ColumnDesc& column);

std::string CatalogObjectName(const OdbcSource& source, const std::string& owner, const std::string& name);

}  // namespace tavro
