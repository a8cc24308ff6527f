// Catalog queries for column defaults and comments, and the fetch shared by every query on
// catalogStmt.
#include "core/text.h"
#include "source/catalog_reader.h"
#include "source/dbms_quirks.h"

namespace tavro {

namespace {

// Query texts by system catalog: the "%s" places take the table part and the owner (twice each
// for the comments), inserted as the bodies of SQL string literals.
struct CatalogText {
  SystemCatalog catalog;
  // A format string whose arguments go in as name first, then owner, the reverse of how a
  // qualified name is written: SALES.ORDERS fills the places with ORDERS and then SALES.
  const char* text;
};

// Each query selects the column name first and the default's text second, the order in which
// NameTextQuery binds them. For SQL Server the one test against 'NULL' also drops columns without
// a default, because comparing a NULL with <> is not true. A catalog without an entry here gets
// its query from SourceCatalogQuery instead.
constexpr CatalogText kDefaultQueries[] = {
    {SystemCatalog::kDb2,
     "select colname, default from syscat.columns c where c.default is not null and c.default "
     "<> 'NULL' and tabname='%s' and tabschema='%s'"},
    {SystemCatalog::kOracle,
     "select column_name, data_default from all_tab_columns where data_default is not null and "
     "table_name='%s' and owner='%s'"},
    {SystemCatalog::kSqlServer,
     "select column_name, column_default from information_schema.columns where column_default "
     "<> 'NULL' and table_name='%s' and table_schema='%s'"},
};

// The first branch of each union yields the table's own comment under a NULL column name, the
// second the comments of its columns. For Db2, nullif(tabname, tabname) gives that NULL the type
// of tabname. The name and owner pair is needed once per branch, so an added query must keep four
// places in that order.
constexpr CatalogText kCommentQueries[] = {
    {SystemCatalog::kDb2,
     "select nullif(tabname, tabname), remarks from syscat.tables where remarks is not null and "
     "tabname='%s' and tabschema='%s' union all select colname, remarks from syscat.columns "
     "where remarks is not null and tabname='%s' and tabschema='%s'"},
    {SystemCatalog::kOracle,
     "select NULL, comments from all_tab_comments where comments is not null and "
     "table_name='%s' and owner='%s' union all select column_name, comments from "
     "all_col_comments where comments is not null and table_name='%s' and owner='%s'"},
};

// N is deduced from the array, so query tables of different sizes share this lookup. A nullptr
// result sends the caller to SourceCatalogQuery.
template <size_t N>
const char* TextFor(const CatalogText (&texts)[N], SystemCatalog catalog) {
  for (const CatalogText& t : texts) {
    if (t.catalog == catalog) return t.text;
  }
  return nullptr;
}

}  // namespace

SQLRETURN CatalogReader::QueryOwnColumnTypes(const std::string& table, DefaultRow& row) {
  std::string owner;
  std::string name;
  connection_.SplitCatalogName(table, owner, name);
  // The cache is asked with the same owner and name that the query below would use, so both paths
  // mean the same table.
  if (const CatalogRowSet* rows = CachedRows(SourceCatalog::kColumnTypes, owner, name)) {
    return ServeNameText(*rows, row.COLUMN_NAME, &row.COLUMN_NAMELength, row.COLUMN_DEF, &row.COLUMN_DEFLength);
  }
  const std::string own = SourceCatalogQuery(connection_, SourceCatalog::kColumnTypes, owner, name);
  // An empty text means there is no query of this kind: the caller gets 100 and nothing is
  // executed.
  if (own.empty()) return SQL_NO_DATA;
  return NameTextQuery(own, row.COLUMN_NAME, &row.COLUMN_NAMELength, row.COLUMN_DEF, &row.COLUMN_DEFLength);
}

// Borrows DefaultRow for its name and text pair: COLUMN_NAME receives the index name and
// COLUMN_DEF its kind.
SQLRETURN CatalogReader::QueryOwnIndexTypes(const std::string& table, DefaultRow& row) {
  std::string owner;
  std::string name;
  connection_.SplitCatalogName(table, owner, name);
  if (const CatalogRowSet* rows = CachedRows(SourceCatalog::kIndexTypes, owner, name)) {
    return ServeNameText(*rows, row.COLUMN_NAME, &row.COLUMN_NAMELength, row.COLUMN_DEF, &row.COLUMN_DEFLength);
  }
  const std::string own = SourceCatalogQuery(connection_, SourceCatalog::kIndexTypes, owner, name);
  if (own.empty()) return SQL_NO_DATA;
  return NameTextQuery(own, row.COLUMN_NAME, &row.COLUMN_NAMELength, row.COLUMN_DEF, &row.COLUMN_DEFLength);
}

SQLRETURN CatalogReader::QueryColumnDefaults(const std::string& table, DefaultRow& row) {
  std::string owner;
  std::string name;
  connection_.SplitWithDefaultOwner(table, owner, name);
  if (const CatalogRowSet* rows = CachedRows(SourceCatalog::kDefaults, owner, name)) {
    return ServeNameText(*rows, row.COLUMN_NAME, &row.COLUMN_NAMELength, row.COLUMN_DEF, &row.COLUMN_DEFLength);
  }
  const char* text = TextFor(kDefaultQueries, connection_.profile.catalog);
  if (text == nullptr) {
    const std::string own = SourceCatalogQuery(connection_, SourceCatalog::kDefaults, owner, name);
    if (own.empty()) return SQL_NO_DATA;
    return NameTextQuery(own, row.COLUMN_NAME, &row.COLUMN_NAMELength, row.COLUMN_DEF, &row.COLUMN_DEFLength);
  }
  // Quotes are doubled because both parts stand inside SQL literals: O'HARE goes in as O''HARE.
  const std::string sql =
      Format(text, DoubleChar(name, '\'').c_str(), DoubleChar(owner, '\'').c_str());
  return NameTextQuery(sql, row.COLUMN_NAME, &row.COLUMN_NAMELength, row.COLUMN_DEF, &row.COLUMN_DEFLength);
}

SQLRETURN CatalogReader::QueryComments(const std::string& table, CommentRow& row) {
  std::string owner;
  std::string name;
  connection_.SplitWithDefaultOwner(table, owner, name);
  if (const CatalogRowSet* rows = CachedRows(SourceCatalog::kComments, owner, name)) {
    return ServeNameText(*rows, row.COLUMN_NAME, &row.COLUMN_NAMELength, row.REMARKS, &row.REMARKSLength);
  }
  const char* text = TextFor(kCommentQueries, connection_.profile.catalog);
  if (text == nullptr) {
    const std::string own = SourceCatalogQuery(connection_, SourceCatalog::kComments, owner, name);
    if (own.empty()) return SQL_NO_DATA;
    return NameTextQuery(own, row.COLUMN_NAME, &row.COLUMN_NAMELength, row.REMARKS, &row.REMARKSLength);
  }
  const std::string quotedName = DoubleChar(name, '\'');
  const std::string quotedOwner = DoubleChar(owner, '\'');
  const std::string sql =
      Format(text, quotedName.c_str(), quotedOwner.c_str(), quotedName.c_str(), quotedOwner.c_str());
  return NameTextQuery(sql, row.COLUMN_NAME, &row.COLUMN_NAMELength, row.REMARKS, &row.REMARKSLength);
}

SQLRETURN CatalogReader::NameTextQuery(const std::string& sql, char* name, SQLLEN* nameLength, char* text,
                                    SQLLEN* textLength) {
  bool executed = false;
  // The code alone can't tell a failed allocation from a query that ran, so executed decides
  // whether there is a statement to bind.
  SQLRETURN rc = RunCatalogText(sql, executed);
  if (!executed) return rc;
  SQLRETURN brc = BindCatalogRow(catalogStmt, catalogRow_,
                                 {Text(1, name, kCatalogNameBuffer, *nameLength),
                                  Text(2, text, kCatalogTextBuffer, *textLength)});
  if (brc < 0) return FailQuery(catalogStmt, catalogRow_, brc);
  // The execution's code is returned, not the binding's, so a 1 (success with info) from the query
  // still reaches the caller.
  return rc;
}

SQLRETURN CatalogReader::ServeNameText(const CatalogRowSet& rows, char* name, SQLLEN* nameLength, char* text,
                                       SQLLEN* textLength) {
  // Served rows use the same catalogRow_ as a query on catalogStmt, so an earlier query is ended
  // before ServeRows sets the columns up.
  CloseCatalogQuery();
  return ServeRows(catalogRow_, rows,
                   {Text(1, name, kCatalogNameBuffer, *nameLength), Text(2, text, kCatalogTextBuffer, *textLength)});
}

// Serves both queried rows and rows read ahead, since both are set up in catalogRow_. The primary
// key record belongs to the caller, so its pointer is dropped at the end or on failure, when the
// caller may let the record go.
SQLRETURN CatalogReader::FetchCatalogRow() {
  SQLRETURN rc = FetchBoundRow(catalogStmt, catalogRow_, catalogRowCut_, /*captureAtEnd=*/false);
  if (rc < 0 || rc == SQL_NO_DATA) primaryKeyRow_ = nullptr;
  return rc;
}

}  // namespace tavro
