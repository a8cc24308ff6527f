// Catalog queries for primary keys, unique keys, foreign keys, check constraints and
// indexes, and their fetch operations.
#include "source/odbc_source.h"

namespace tavro {

SQLRETURN OdbcSource::QueryIndexes(const std::string&, IndexRow&) { return SQL_NO_DATA; }
SQLRETURN OdbcSource::QueryPrimaryKey(const std::string&, PrimaryKeyRow&) { return SQL_NO_DATA; }
SQLRETURN OdbcSource::QueryUniqueKeys(const std::string&, UniqueKeyRow&) { return SQL_NO_DATA; }
SQLRETURN OdbcSource::QueryForeignKeys(const std::string&, ForeignKeyRow&) { return SQL_NO_DATA; }
SQLRETURN OdbcSource::QueryCheckConstraints(const std::string&, CheckRow&) { return SQL_NO_DATA; }
SQLRETURN OdbcSource::FetchIndex() { return SQL_NO_DATA; }
SQLRETURN OdbcSource::FetchForeignKey() { return SQL_NO_DATA; }
SQLRETURN OdbcSource::FetchPrimaryKey() { return SQL_NO_DATA; }

}  // namespace tavro
