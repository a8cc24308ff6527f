// Catalog queries for column defaults and comments, and the fetch shared by every query on
// catalogStmt.
#include "source/odbc_source.h"

namespace tavro {

SQLRETURN OdbcSource::QueryColumnDefaults(const std::string&, DefaultRow&) { return SQL_NO_DATA; }

SQLRETURN OdbcSource::QueryComments(const std::string&, CommentRow&) { return SQL_NO_DATA; }

SQLRETURN OdbcSource::FetchCatalogRow() {
  SQLRETURN rc = FetchBoundRow(catalogStmt, catalogRow_, catalogRowCut_, /*captureAtEnd=*/false);
  if (rc < 0 || rc == SQL_NO_DATA) primaryKeyRow_ = nullptr;
  return rc;
}

}  // namespace tavro
