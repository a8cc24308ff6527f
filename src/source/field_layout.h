// The width of each column's field in a fixed-position (FIX) data file. The data file writer
// pads to it and the loader writers describe the same positions from it, so both must ask
// here.
#pragma once

#include <cstddef>

#include "core/kinds.h"
#include "source/column_desc.h"
#include "source/source_profile.h"

namespace tavro {

// Width of a LOB column's field (the reference written for it).
constexpr size_t kLobFieldWidth = 130;
// Width of a timestamp cut to the second (DB2 / SQL Server short timestamps).
constexpr size_t kShortTimestampWidth = 19;

// True when timestamps of this source are written to the second only ([db2]
// short_timestamp for a DB2 source, [mssql] short_datetime for a SQL Server source).
inline bool ShortTimestamps(const SourceProfile& source, bool db2ShortTimestamp, bool mssqlShortDatetime) {
  return (db2ShortTimestamp && source.shortTimestamps == ShortTimestampSetting::kDb2) ||
         (mssqlShortDatetime && source.shortTimestamps == ShortTimestampSetting::kSqlServer);
}

// Field width of one column in a FIX row, in bytes.
inline size_t FixFieldWidth(const ColumnDesc& column, bool shortTimestamps) {
  if (column.isLob) return kLobFieldWidth;
  if (shortTimestamps && IsTimestampType(column.sqlType)) return kShortTimestampWidth;
  return static_cast<size_t>(column.bufferLength);
}

}  // namespace tavro
