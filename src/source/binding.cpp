#include "source/odbc_source.h"

namespace tavro {

SQLRETURN OdbcSource::Execute(const std::string&) { SetErrorText("not built yet"); return SQL_ERROR; }
SQLRETURN OdbcSource::DescribeColumns(DbmsKind, const std::string&) { return SQL_ERROR; }
void OdbcSource::CloseStatement() { if (stmtOpen) stmt.Drop(); }
void OdbcSource::ReleaseColumns() {
  if (stmtOpen) { columns.clear(); stmtOpen = false; }
  errorText.clear(); columnCount = 0; hasLob = lobBeforeNonLob = floatsFormatted = false;
}
ColumnDesc* OdbcSource::FindColumn(const std::string&) { return nullptr; }
SQLRETURN OdbcSource::BindColumns(const std::string*, bool) { return SQL_ERROR; }
SQLRETURN OdbcSource::Fetch() { return SQL_ERROR; }
SQLRETURN OdbcSource::GetLobChunk(int, SQLSMALLINT) { return SQL_ERROR; }
SQLRETURN OdbcSource::MySqlColumnSizePass(const std::string&) { return SQL_ERROR; }
void OdbcSource::DecideLobAndBufferLength(DbmsKind) {}
bool IsExcludedColumn(const std::string*, const std::string&) { return false; }

}  // namespace tavro
