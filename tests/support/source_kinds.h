// A source described as its driver would after connecting, for tests that need a source of a
// given kind without a connection.
#pragma once

#include <string>

#include "source/odbc_source.h"

namespace tavro::test {

// A DBMS name a driver of the kind reports ("" for a kind the source detection does not know).
inline const char* DbmsNameOf(DbmsKind kind) {
  switch (kind) {
    case kDbmsDb2: return "DB2/LINUXX8664";
    case kDbmsOracle: return "Oracle";
    case kDbmsSqlServer: return "Microsoft SQL Server";
    case kDbmsAccess: return "ACCESS";
    case kDbmsMySql: return "MySQL";
    case kDbmsAdvantage: return "Advantage Database Server";
    default: return "";
  }
}

inline SourceProfile ProfileOf(DbmsKind kind) { return MakeSourceProfile(DbmsNameOf(kind), "", 0); }

inline void DescribeAs(OdbcSource& source, DbmsKind kind) { source.DescribeSource(DbmsNameOf(kind)); }

}  // namespace tavro::test
