// Catalog queries for column defaults and comments, and the fetch shared by every query on
// catalogStmt.
#include "core/text.h"
#include "source/odbc_source.h"

namespace tavro {

namespace {

// Query texts by source kind: the "%s" places take the table part and the owner (twice each
// for the comments), inserted as the bodies of SQL string literals.
struct CatalogText {
  DbmsKind kind;
  const char* text;
};

constexpr CatalogText kDefaultQueries[] = {
    {kDbmsDb2,
     "select colname, default from syscat.columns c where c.default is not null and c.default "
     "<> 'NULL' and tabname='%s' and tabschema='%s'"},
    {kDbmsOracle,
     "select column_name, data_default from all_tab_columns where data_default is not null and "
     "table_name='%s' and owner='%s'"},
    {kDbmsSqlServer,
     "select column_name, column_default from information_schema.columns where column_default "
     "<> 'NULL' and table_name='%s' and table_schema='%s'"},
};

constexpr CatalogText kCommentQueries[] = {
    {kDbmsDb2,
     "select nullif(tabname, tabname), remarks from syscat.tables where remarks is not null and "
     "tabname='%s' and tabschema='%s' union all select colname, remarks from syscat.columns "
     "where remarks is not null and tabname='%s' and tabschema='%s'"},
    {kDbmsOracle,
     "select NULL, comments from all_tab_comments where comments is not null and "
     "table_name='%s' and owner='%s' union all select column_name, comments from "
     "all_col_comments where comments is not null and table_name='%s' and owner='%s'"},
};

template <size_t N>
const char* TextFor(const CatalogText (&texts)[N], DbmsKind kind) {
  for (const CatalogText& t : texts) {
    if (t.kind == kind) return t.text;
  }
  return nullptr;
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

// Runs sql on a fresh catalogStmt and binds the two text columns of a name-and-text row.
SQLRETURN RunNameTextQuery(OdbcSource& source, const std::string& sql, char* name,
                                  SQLLEN* nameLength, char* text, SQLLEN* textLength) {
  SQLRETURN rc = source.catalogStmt.Alloc(source.dbc);
  if (rc != SQL_SUCCESS) return rc < 0 ? rc : SQL_ERROR;
  SQLHSTMT h = source.catalogStmt.get();
  rc = SQLExecDirect(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  if (rc >= 0) rc = BindText(h, 1, name, kCatalogNameBuffer, nameLength);
  if (rc >= 0) rc = BindText(h, 2, text, kCatalogTextBuffer, textLength);
  if (rc < 0) {
    source.CaptureDiagnostics(3, h);
    source.catalogStmt.Drop();
  }
  return rc;
}

}  // namespace

SQLRETURN OdbcSource::QueryColumnDefaults(const std::string& table, DefaultRow& row) {
  const char* text = TextFor(kDefaultQueries, sourceKind);
  if (text == nullptr) return SQL_NO_DATA;
  std::string owner;
  std::string name;
  SplitWithDefaultOwner(table, owner, name);
  const std::string sql =
      Format(text, DoubleChar(name, '\'').c_str(), DoubleChar(owner, '\'').c_str());
  return RunNameTextQuery(*this, sql, row.COLUMN_NAME, &row.COLUMN_NAMELength, row.COLUMN_DEF,
                          &row.COLUMN_DEFLength);
}

SQLRETURN OdbcSource::QueryComments(const std::string& table, CommentRow& row) {
  const char* text = TextFor(kCommentQueries, sourceKind);
  if (text == nullptr) return SQL_NO_DATA;
  std::string owner;
  std::string name;
  SplitWithDefaultOwner(table, owner, name);
  const std::string quotedName = DoubleChar(name, '\'');
  const std::string quotedOwner = DoubleChar(owner, '\'');
  const std::string sql =
      Format(text, quotedName.c_str(), quotedOwner.c_str(), quotedName.c_str(), quotedOwner.c_str());
  return RunNameTextQuery(*this, sql, row.COLUMN_NAME, &row.COLUMN_NAMELength, row.REMARKS,
                          &row.REMARKSLength);
}

SQLRETURN OdbcSource::FetchCatalogRow() {
  if (!catalogStmt) return SQL_NO_DATA;
  SQLRETURN rc = SQLFetch(catalogStmt.get());
  if (rc < 0 || rc == SQL_NO_DATA) catalogStmt.Drop();
  return rc;
}

}  // namespace tavro
