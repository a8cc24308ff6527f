// The table catalog (SQLTables by template) and the view-definition queries of the DBMSs that
// have one. Each statement lives from its query to the fetch that ends it.
#include "core/text.h"
#include "source/catalog_reader.h"
#include "source/dbms_quirks.h"

namespace tavro {

namespace {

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

SQLCHAR* ArgOrNull(const std::string& text) {
  return text.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

SQLSMALLINT ArgLength(const std::string& text) { return text.empty() ? 0 : SQL_NTS; }

}  // namespace

SQLRETURN CatalogReader::QueryTables(const std::string& templ, TableCatalogRow& row) {
  std::string owner;
  std::string name;
  connection_.SplitQualifiedName(templ, owner, name);
  return QueryTableParts(owner, name, row);
}

SQLRETURN CatalogReader::QueryTableParts(const std::string& owner, const std::string& name, TableCatalogRow& row) {
  tableRecord_ = nullptr;
  tableRow_.Clear();
  SQLRETURN rc = connection_.AllocStatement(tableListStmt);
  if (rc != SQL_SUCCESS) {
    connection_.CaptureDiagnostics(2, connection_.dbc());
    return rc < 0 ? rc : SQL_ERROR;
  }
  // The MySQL family presents a database as a catalog and refuses a schema argument.
  const bool ownerIsCatalog = connection_.profile.ownerIsCatalog;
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
    connection_.CaptureDiagnostics(3, tableListStmt.get());
    SQLFreeStmt(tableListStmt.get(), SQL_CLOSE);
    return rc;
  }
  // A row without schema of a source whose owner is its catalog gets the catalog as owner.
  const SQLRETURN brc = BindCatalogRow(tableListStmt, tableRow_,
                                       {Text(1, row.catalog, kCatalogNameBuffer, row.catalogLength),
                                        Text(2, row.owner, kCatalogNameBuffer, row.ownerLength),
                                        Text(3, row.name, kCatalogNameBuffer, row.nameLength),
                                        Text(4, row.type, kCatalogNameBuffer, row.typeLength)},
                                       {{row.owner, &row.ownerLength, row.catalog, &row.catalogLength}});
  if (brc < 0) return FailQuery(tableListStmt, tableRow_, brc);
  tableRecord_ = &row;
  return rc;
}

SQLRETURN CatalogReader::FetchTable() {
  if (!tableListStmt || tableRecord_ == nullptr) {
    connection_.SetErrorText("The table list was not queried.");
    return SQL_ERROR;
  }
  bool cut = false;
  SQLRETURN rc = FetchBoundRow(tableListStmt, tableRow_, cut, /*captureAtEnd=*/false);
  if (rc < 0 || rc == SQL_NO_DATA) tableRecord_ = nullptr;
  return rc;
}

SQLRETURN CatalogReader::QueryViews(const std::string& templ, ViewRow& row) {
  viewRecord_ = nullptr;
  viewRow_.Clear();
  const ViewQuery* q = ViewQueryOf(connection_.profile.catalog);
  if (q == nullptr) return SQL_NO_DATA;
  SQLRETURN rc = connection_.AllocStatement(viewStmt);
  if (rc != SQL_SUCCESS) {
    connection_.CaptureDiagnostics(2, connection_.dbc());
    return rc < 0 ? rc : SQL_ERROR;
  }
  std::string owner;
  std::string name;
  connection_.SplitQualifiedName(templ, owner, name);
  std::string sql = Format(q->query, DoubleChar(name, '\'').c_str());
  if (!owner.empty() && *q->ownerClause != '\0') sql += Format(q->ownerClause, DoubleChar(owner, '\'').c_str());
  rc = SQLExecDirect(viewStmt.get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
  if (rc < 0) {
    connection_.CaptureDiagnostics(3, viewStmt.get());
    viewStmt.Drop();
    return rc;
  }
  const SQLRETURN brc = BindCatalogRow(viewStmt, viewRow_,
                                       {Text(1, row.owner, kCatalogNameBuffer, row.ownerLength),
                                        Text(2, row.name, kCatalogNameBuffer, row.nameLength),
                                        Text(3, row.text, kViewTextBuffer, row.textLength)});
  if (brc < 0) return FailQuery(viewStmt, viewRow_, brc);
  viewRecord_ = &row;
  return rc;
}

SQLRETURN CatalogReader::FetchView() {
  if (!viewStmt || viewRecord_ == nullptr) {
    connection_.SetErrorText("The view definitions were not queried.");
    return SQL_ERROR;
  }
  // A definition longer than 3998 characters is cut there.
  bool cut = false;
  SQLRETURN rc = FetchBoundRow(viewStmt, viewRow_, cut, /*captureAtEnd=*/false);
  if (rc < 0 || rc == SQL_NO_DATA) {
    viewRecord_ = nullptr;
    return rc;
  }
  ViewRow& row = *viewRecord_;
  if (row.textLength != SQL_NULL_DATA) TrimViewText(connection_, row.text);
  return rc;
}

}  // namespace tavro
