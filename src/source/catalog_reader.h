// The catalog reader: the queries that list tables and views and read a table's keys,
// constraints, indexes, defaults and comments, each on a statement of its purpose, with the
// row record the caller binds. Every row is bound by one routine from a table of its
// columns, and every fetch terminates the row's texts by their indicators. Works on the
// source connection and reads its profile.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "source/catalog_cache.h"
#include "source/catalog_rows.h"
#include "source/odbc_handle.h"
#include "source/source_connection.h"

namespace tavro {

class CatalogReader {
 public:
  explicit CatalogReader(SourceConnection& connection) : connection_(connection) {}
  CatalogReader(const CatalogReader&) = delete;
  CatalogReader& operator=(const CatalogReader&) = delete;

  // --- table and view catalog ---------------------------------------------------------
  // The row is bound and must outlive the fetch loop. Negative on failure (errorText set,
  // nothing left allocated). For a MySQL source the owner goes as the catalog argument.
  SQLRETURN QueryTables(const std::string& templ, TableCatalogRow& row);
  // As QueryTables, with the owner and name patterns passed exactly as given.
  SQLRETURN QueryTableParts(const std::string& owner, const std::string& name, TableCatalogRow& row);
  // 0 or 1 a row (texts terminated, cut where they do not fit; a MySQL row without schema
  // gets its catalog as owner), 100 the end, negative a failure (errorText set); the
  // statement is dropped at the end or on failure.
  SQLRETURN FetchTable();
  // 100 when the source has no view query (nothing executed); the row must outlive the
  // fetch loop.
  SQLRETURN QueryViews(const std::string& templ, ViewRow& row);
  // As FetchTable; the text is cut at 3998 characters.
  SQLRETURN FetchView();
  StmtHandle& viewStatement() { return viewStmt; }

  // --- keys, constraints, indexes, defaults and comments -----------------------------
  // Each query takes the source table name (owner.name or name) and the caller's row
  // record, which must outlive the fetch loop. Returns below 0 when the query failed
  // (errorText set, statement freed), 100 when the source has no query of this kind
  // (nothing to read), 0 or 1 when the rows are ready to be fetched.
  SQLRETURN QueryIndexes(const std::string& table, IndexRow& row);          // indexStmt
  SQLRETURN QueryPrimaryKey(const std::string& table, PrimaryKeyRow& row);  // catalogStmt
  SQLRETURN QueryUniqueKeys(const std::string& table, UniqueKeyRow& row);
  SQLRETURN QueryForeignKeys(const std::string& table, ForeignKeyRow& row);
  SQLRETURN QueryCheckConstraints(const std::string& table, CheckRow& row);
  SQLRETURN QueryColumnDefaults(const std::string& table, DefaultRow& row);
  SQLRETURN QueryComments(const std::string& table, CommentRow& row);
  // The MySQL family's ENUM, SET and YEAR columns with their type texts; 100 for other sources.
  SQLRETURN QueryOwnColumnTypes(const std::string& table, DefaultRow& row);
  // The MySQL family's FULLTEXT and SPATIAL indexes with their kind; 100 for other sources.
  SQLRETURN QueryOwnIndexTypes(const std::string& table, DefaultRow& row);
  // SQLite3: the CREATE TABLE text sqlite_master keeps for the table, read whole into sql.
  // 0 with the text, 100 when there is none (or the source keeps none), below 0 on failure.
  SQLRETURN ReadSqliteTableText(const std::string& table, std::string& sql);
  // The table's columns as the catalog lists them (SQLColumns), for their nullability.
  SQLRETURN QueryColumnNullability(const std::string& table, ColumnNullRow& row);
  // The SQLFetch code: 0 or 1 a row, 100 no more rows, below 0 a failure; the statement
  // is freed on 100 or a failure.
  SQLRETURN FetchCatalogRow();   // catalogStmt
  SQLRETURN FetchIndex();        // indexStmt
  SQLRETURN FetchForeignKey();   // catalogStmt; captures diagnostics on 100 or a failure
  SQLRETURN FetchPrimaryKey();   // catalogStmt; for Access only the PRIMARYKEY index
  // True when a text of the row just fetched did not fit its field (it is cut there).
  bool CatalogRowCut() const { return catalogRowCut_; }
  bool IndexRowCut() const { return indexRowCut_; }
  // Ends a query on catalogStmt or indexStmt whose rows a caller stops reading early.
  void CloseCatalogQuery();
  void CloseIndexQuery();
  // Drops every catalog statement (before the connection goes).
  void DropStatements();

  // --- catalogs read ahead -------------------------------------------------------------
  // Reads the primary, unique and foreign keys, checks, defaults and comments of the tables
  // in a few queries where the source's catalog allows it (PostgreSQL, the MySQL family,
  // SQLite3); the per-table queries above then serve those rows. A kind that cannot be read
  // so is left to the per-table queries, and nothing is reported. ownColumnTypes: the run
  // asks for the source's own column types (QueryOwnColumnTypes); without it they are not read.
  void ReadCatalogsAhead(const std::vector<AheadTable>& tables, bool ownColumnTypes = true);
  // The rows read ahead, for another connection of the same run to serve (read only).
  std::shared_ptr<const CatalogCache> catalogCache() const { return cache_; }
  void UseCatalogCache(std::shared_ptr<const CatalogCache> cache) { cache_ = std::move(cache); }

  StmtHandle tableListStmt;  // table listing by template
  StmtHandle viewStmt;       // view-definition query
  StmtHandle indexStmt;      // index catalog query
  StmtHandle catalogStmt;    // keys, constraints, defaults, comments; MySQL column sizes

 private:
  // One column of a catalog row record: a text field with the buffer length it is bound
  // with, or a short (text null); each with its indicator.
  struct CatalogColumn {
    SQLUSMALLINT number;
    char* text;
    SQLLEN bufferLength;
    SQLSMALLINT* value;
    SQLLEN* indicator;
  };
  static CatalogColumn Text(SQLUSMALLINT number, char* field, SQLLEN bufferLength, SQLLEN& indicator) {
    return {number, field, bufferLength, nullptr, &indicator};
  }
  static CatalogColumn Short(SQLUSMALLINT number, SQLSMALLINT& field, SQLLEN& indicator) {
    return {number, nullptr, 0, &field, &indicator};
  }
  // An owner field read from the catalog column of a MySQL-family row when NULL.
  struct OwnerFallback {
    char* owner;
    SQLLEN* ownerIndicator;
    const char* catalog;
    const SQLLEN* catalogIndicator;
  };
  // The texts and owners a query bound, so that each fetch can terminate them by their
  // indicators and tell a cut one; forgotten when the statement goes.
  struct BoundText {
    char* field;
    SQLLEN* indicator;
    SQLLEN bufferLength;
  };
  // A query served from the rows read ahead keeps its columns, to fill them row by row.
  struct BoundRow {
    std::vector<BoundText> texts;
    std::vector<OwnerFallback> owners;
    std::vector<CatalogColumn> columns;
    const CatalogRowSet* cached = nullptr;
    size_t next = 0;
    void Clear() {
      texts.clear();
      owners.clear();
      columns.clear();
      cached = nullptr;
      next = 0;
    }
  };
  // The rows read ahead of a kind for the table; nullptr when they must be queried.
  const CatalogRowSet* CachedRows(SourceCatalog kind, const std::string& owner, const std::string& name) const {
    return cache_ ? cache_->Find(kind, owner, name) : nullptr;
  }
  // Sets the row's columns up to be filled from rows at each fetch, as BindCatalogRow binds them.
  SQLRETURN ServeRows(BoundRow& bound, const CatalogRowSet& rows, std::initializer_list<CatalogColumn> columns,
                      std::initializer_list<OwnerFallback> owners = {});
  // Copies the next row read ahead into the bound columns: 0, or 100 at the end.
  SQLRETURN FillServedRow(BoundRow& bound);
  // One query of a kind for the tables; false when it could not be read (nothing kept).
  // shape gives the columns after the first: 'T' a text, 'S' a short.
  bool ReadAhead(SourceCatalog kind, const std::vector<AheadTable>& tables, const char* shape,
                 CatalogCache& cache);
  // Binds the row's columns in order, stopping at the first failure (its code returned);
  // the owner fallbacks count where the source's owner is its catalog.
  SQLRETURN BindCatalogRow(StmtHandle& handle, BoundRow& bound, std::initializer_list<CatalogColumn> columns,
                           std::initializer_list<OwnerFallback> owners = {});
  // A catalog statement that could not be allocated: its diagnostic captured, rc returned.
  SQLRETURN AllocFailed(SQLRETURN rc);
  SQLRETURN FetchBoundRow(StmtHandle& handle, BoundRow& bound, bool& cut, bool captureAtEnd);
  SQLRETURN FailQuery(StmtHandle& handle, BoundRow& bound, SQLRETURN rc);
  SQLRETURN ExecuteCatalogText(const std::string& sql);
  // Runs sql on a fresh catalogStmt. executed is false when the statement could not be
  // allocated (the allocation's code is returned) or the execution failed (freed, errorText set).
  SQLRETURN RunCatalogText(const std::string& sql, bool& executed);
  // Runs sql on a fresh catalogStmt and binds a row of a name and a text.
  SQLRETURN NameTextQuery(const std::string& sql, char* name, SQLLEN* nameLength, char* text, SQLLEN* textLength);
  // Serves rows read ahead into such a row.
  SQLRETURN ServeNameText(const CatalogRowSet& rows, char* name, SQLLEN* nameLength, char* text, SQLLEN* textLength);
  SourceConnection& connection_;
  BoundRow tableRow_;
  BoundRow viewRow_;
  BoundRow catalogRow_;
  BoundRow indexRow_;
  TableCatalogRow* tableRecord_ = nullptr;  // bound by QueryTables, read back by FetchTable
  ViewRow* viewRecord_ = nullptr;           // bound by QueryViews, read back by FetchView
  PrimaryKeyRow* primaryKeyRow_ = nullptr;  // bound by QueryPrimaryKey, read by FetchPrimaryKey
  bool catalogRowCut_ = false;
  bool indexRowCut_ = false;
  std::shared_ptr<const CatalogCache> cache_;
};

}  // namespace tavro
