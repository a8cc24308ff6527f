#include "source/odbc_source.h"

namespace tavro {

SQLRETURN OdbcSource::QueryTables(const std::string&, TableCatalogRow&) { return SQL_ERROR; }
SQLRETURN OdbcSource::FetchTable() { return SQL_ERROR; }
SQLRETURN OdbcSource::QueryViews(const std::string&, ViewRow&) { return SQL_NO_DATA; }
SQLRETURN OdbcSource::FetchView() { return SQL_NO_DATA; }

}  // namespace tavro
