// The column type texts of CREATE TABLE for each target: one mapper per target turns a
// column's ODBC type, size and digits into the target's type. They only compute text.
#pragma once

#include <string>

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

// The mapper of the target; empty for a target outside the five.
std::string MapColumnType(DbmsKind target, const ColumnDesc& column, const TypeMapContext& context);

}  // namespace tavro
