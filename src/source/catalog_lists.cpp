// The table catalog (SQLTables by template) and the view-definition queries of the DBMSs that
// have one. Each statement lives from its query to the fetch that ends it.
#include <cstring>

#include "core/text.h"
#include "source/dbms_quirks.h"
#include "source/odbc_source.h"

namespace tavro {

namespace {

// Buffer lengths the catalog texts are bound with; a longer value is cut one byte short.

constexpr const char kTableTypes[] = "'TABLE'";

// View queries: the name part replaces the "%s", the owner clause follows when there is an
// owner part. Both go in as the body of a SQL string literal.
struct ViewQuery {
  ViewCatalog catalog;
  const char* query;
  const char* ownerClause;
};
constexpr ViewQuery kViewQueries[] = {
    {ViewCatalog::kDb2,
     "select viewschema, viewname, text from syscat.views where viewschema not in ('SYSIBM', "
     "'SYSCAT', 'SYSSTAT') and viewname like '%s'",
     " and viewschema like '%s'"},
    {ViewCatalog::kOracle,
     "select owner, view_name, text from all_views where owner not in ('SYS') and view_name "
     "like '%s'",
     " and owner like '%s'"},
    {ViewCatalog::kSqlServer,
     "select table_schema, table_name, view_definition from information_schema.views where "
     "table_schema not in ('INFORMATION_SCHEMA') and table_name like '%s'",
     " and table_schema like '%s'"},
    // PostgreSQL keeps names in lower case and the patterns arrive upper-cased.
    {ViewCatalog::kPostgres,
     "select table_schema, table_name, view_definition from information_schema.views where "
     "table_schema not in ('information_schema', 'pg_catalog') and upper(table_name) like '%s'",
     " and upper(table_schema) like '%s'"},
    // The MySQL family: the database is the owner; names keep their case.
    {ViewCatalog::kMySql,
     "select table_schema, table_name, view_definition from information_schema.views where "
     "table_schema not in ('information_schema', 'mysql', 'performance_schema', 'sys') and "
     "table_name like '%s'",
     " and table_schema like '%s'"},
    // SQLite3 has no owners: an owner part of the template is not used.
    {ViewCatalog::kSqlite,
     "select NULL, name, sql from sqlite_master where type = 'view' and upper(name) like '%s'",
     ""},
};

const ViewQuery* ViewQueryOf(ViewCatalog catalog) {
  for (const ViewQuery& q : kViewQueries) {
    if (q.catalog == catalog) return &q;
  }
  return nullptr;
}

// Makes a fetched text a C string of what the driver delivered: a NULL leaves it empty, a
// value that did not fit is cut at bufferLength - 1 whether or not the driver terminated it.
void TerminateField(char* field, SQLLEN length, SQLLEN bufferLength) {
  if (length == SQL_NULL_DATA) {
    field[0] = '\0';
    return;
  }
  SQLLEN limit = bufferLength - 1;
  field[length >= 0 && length <= limit ? length : limit] = '\0';
}

SQLCHAR* ArgOrNull(const std::string& text) {
  return text.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

SQLSMALLINT ArgLength(const std::string& text) { return text.empty() ? 0 : SQL_NTS; }

// Fetches the next row of a catalog statement; at the end or on a failure the statement is
// dropped, and a failure keeps the driver's own words, not whatever was captured before.
SQLRETURN FetchListRow(OdbcSource& source, StmtHandle& stmt) {
  SQLRETURN rc = SQLFetch(stmt.get());
  if (rc < 0) source.CaptureDiagnostics(3, stmt.get());
  if (rc < 0 || rc == SQL_NO_DATA) stmt.Drop();
  return rc;
}

SQLRETURN BindText(SQLHSTMT stmt, SQLUSMALLINT column, char* buffer, SQLLEN bufferLength,
                   SQLLEN* indicator) {
  return SQLBindCol(stmt,
                    /*ColumnNumber=*/column,
                    /*TargetType=*/SQL_C_CHAR,
                    /*TargetValue=*/buffer,
                    /*BufferLength=*/bufferLength,
                    /*StrLen_or_Ind=*/indicator);
}

}  // namespace

SQLRETURN OdbcSource::QueryTables(const std::string& templ, TableCatalogRow& row) {
  std::string owner;
  std::string name;
  SplitQualifiedName(templ, owner, name);
  return QueryTableParts(owner, name, row);
}

SQLRETURN OdbcSource::QueryTableParts(const std::string& owner, const std::string& name, TableCatalogRow& row) {
  tableRow_ = nullptr;
  SQLRETURN rc = tableListStmt.Alloc(dbc);
  if (rc != SQL_SUCCESS) {
    CaptureDiagnostics(2, dbc);
    return rc < 0 ? rc : SQL_ERROR;
  }
  // The MySQL family presents a database as a catalog and refuses a schema argument.
  const bool ownerIsCatalog = profile.ownerIsCatalog;
  static const std::string kNone;
  const std::string& catalogArg = ownerIsCatalog ? owner : kNone;
  const std::string& schemaArg = ownerIsCatalog ? kNone : owner;
  rc = SQLTables(tableListStmt.get(),
                 /*CatalogName=*/ArgOrNull(catalogArg), /*NameLength1=*/ArgLength(catalogArg),
                 /*SchemaName=*/ArgOrNull(schemaArg), /*NameLength2=*/ArgLength(schemaArg),
                 /*TableName=*/ArgOrNull(name), /*NameLength3=*/ArgLength(name),
                 /*TableType=*/reinterpret_cast<SQLCHAR*>(const_cast<char*>(kTableTypes)),
                 /*NameLength4=*/static_cast<SQLSMALLINT>(sizeof kTableTypes - 1));
  if (rc < 0) {
    CaptureDiagnostics(3, tableListStmt.get());
    SQLFreeStmt(tableListStmt.get(), SQL_CLOSE);
    return rc;
  }
  SQLHSTMT h = tableListStmt.get();
  rc = BindText(h, 1, row.catalog, kCatalogNameBuffer, &row.catalogLength);
  if (rc >= 0) rc = BindText(h, 2, row.owner, kCatalogNameBuffer, &row.ownerLength);
  if (rc >= 0) rc = BindText(h, 3, row.name, kCatalogNameBuffer, &row.nameLength);
  if (rc >= 0) rc = BindText(h, 4, row.type, kCatalogNameBuffer, &row.typeLength);
  if (rc < 0) {
    CaptureDiagnostics(3, h);
    tableListStmt.Drop();
    return rc;
  }
  tableRow_ = &row;
  return rc;
}

SQLRETURN OdbcSource::FetchTable() {
  if (!tableListStmt || tableRow_ == nullptr) {
    SetErrorText("The table list was not queried.");
    return SQL_ERROR;
  }
  SQLRETURN rc = FetchListRow(*this, tableListStmt);
  if (rc < 0 || rc == SQL_NO_DATA) {
    tableRow_ = nullptr;
    return rc;
  }
  TableCatalogRow& row = *tableRow_;
  TerminateField(row.catalog, row.catalogLength, kCatalogNameBuffer);
  TerminateField(row.owner, row.ownerLength, kCatalogNameBuffer);
  TerminateField(row.name, row.nameLength, kCatalogNameBuffer);
  TerminateField(row.type, row.typeLength, kCatalogNameBuffer);
  if (profile.ownerIsCatalog && row.ownerLength == SQL_NULL_DATA) {
    std::memcpy(row.owner, row.catalog, sizeof row.owner);
    row.ownerLength = row.catalogLength;
  }
  return rc;
}

SQLRETURN OdbcSource::QueryViews(const std::string& templ, ViewRow& row) {
  viewRow_ = nullptr;
  const ViewQuery* q = ViewQueryOf(profile.catalog);
  if (q == nullptr) return SQL_NO_DATA;
  SQLRETURN rc = viewStmt.Alloc(dbc);
  if (rc != SQL_SUCCESS) {
    CaptureDiagnostics(2, dbc);
    return rc < 0 ? rc : SQL_ERROR;
  }
  std::string owner;
  std::string name;
  SplitQualifiedName(templ, owner, name);
  std::string sql = Format(q->query, DoubleChar(name, '\'').c_str());
  if (!owner.empty() && *q->ownerClause != '\0') sql += Format(q->ownerClause, DoubleChar(owner, '\'').c_str());
  rc = SQLExecDirect(viewStmt.get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
  if (rc < 0) {
    CaptureDiagnostics(3, viewStmt.get());
    viewStmt.Drop();
    return rc;
  }
  SQLHSTMT h = viewStmt.get();
  rc = BindText(h, 1, row.owner, kCatalogNameBuffer, &row.ownerLength);
  if (rc >= 0) rc = BindText(h, 2, row.name, kCatalogNameBuffer, &row.nameLength);
  if (rc >= 0) rc = BindText(h, 3, row.text, kViewTextBuffer, &row.textLength);
  if (rc < 0) {
    CaptureDiagnostics(3, h);
    viewStmt.Drop();
    return rc;
  }
  viewRow_ = &row;
  return rc;
}

SQLRETURN OdbcSource::FetchView() {
  if (!viewStmt || viewRow_ == nullptr) {
    SetErrorText("The view definitions were not queried.");
    return SQL_ERROR;
  }
  SQLRETURN rc = FetchListRow(*this, viewStmt);
  if (rc < 0 || rc == SQL_NO_DATA) {
    viewRow_ = nullptr;
    return rc;
  }
  ViewRow& row = *viewRow_;
  TerminateField(row.owner, row.ownerLength, kCatalogNameBuffer);
  TerminateField(row.name, row.nameLength, kCatalogNameBuffer);
  // A definition longer than 3998 characters is cut there.
  TerminateField(row.text, row.textLength, kViewTextBuffer);
  if (row.textLength != SQL_NULL_DATA) TrimViewText(*this, row.text);
  return rc;
}

}  // namespace tavro
