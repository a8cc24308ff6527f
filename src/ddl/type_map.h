// The column type texts of CREATE TABLE for each target: one mapper per target turns a
// column's ODBC type, size and digits into the target's type. They only compute text.
#pragma once

#include <string>
#include <vector>

#include "core/kinds.h"
#include "source/column_desc.h"

namespace tavro {

class OdbcSource;

// What the mappers read besides the column: the source DBMS and [data] clob_conversion_type
// (upper-cased; empty by default), which the DB2 and Oracle mappers use.
struct TypeMapContext {
  const OdbcSource& source;
  const std::string& clobConversionType;
};

std::string MapDb2Type(const ColumnDesc& column, const TypeMapContext& context);
std::string MapOracleType(const ColumnDesc& column, const TypeMapContext& context);
std::string MapMssqlType(const ColumnDesc& column, const TypeMapContext& context);
std::string MapSybaseType(const ColumnDesc& column, const TypeMapContext& context);
// Types that hold every value the source can send, as the source's description (corrected
// for known driver quirks) tells it.
std::string MapMysqlType(const ColumnDesc& column, const TypeMapContext& context);

// Types that hold every value the source can send: integers by range, numerics as declared,
// the MySQL family's TIME as interval, binary as bytea.
std::string MapPostgresType(const ColumnDesc& column, const TypeMapContext& context);

// The mapper of the target; empty for an unknown target.
std::string MapColumnType(DbmsKind target, const ColumnDesc& column, const TypeMapContext& context);

// True when the target cannot make an index or key of a column of this type: its large
// objects (CLOB, BLOB, LONG, TEXT, IMAGE, ...(MAX)). MySQL is not among them: it indexes a
// prefix of a TEXT or BLOB column.
bool IsUnindexableType(DbmsKind target, const std::string& type);

// The types of a table's columns, in order. For MySQL, whose rows (TEXT and BLOB columns
// apart) hold at most 65535 bytes, the longest character and binary columns become TEXT and
// BLOB types of their size until the row fits.
std::vector<std::string> MapTableTypes(DbmsKind target, const std::vector<const ColumnDesc*>& columns,
                                       const TypeMapContext& context);

}  // namespace tavro
